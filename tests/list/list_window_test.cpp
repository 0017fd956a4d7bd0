// The list window beside the card window: opened by F11 from everywhere,
// sorted by its heads, current after every change of the register, and a
// way back to the card.
#include "list/list_window.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "Unit2/Unit2.h"
#include "answer_file_dialog.h"
#include "card_driver.h"
#include "datafile/datafile.h"
#include "list/list_commands.h"
#include "list/list_export.h"
#include "main/main.h"
#include "platform/platform.h"
#include "recovery/recovery_copy.h"
#include "working_folder.h"

namespace {

// The built-in animals by nickname: Бим, Ванька, Гризля, Ольчик, Петя,
// Пятнашка, Сима.
const QStringList kByNickname = {"2", "4", "7", "5", "3", "6", "1"};
const QStringList kRegisterOrder = {"1", "2", "3", "4", "5", "6", "7"};

ListWindow* TheListWindow() {
  ListWindow* found = nullptr;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* list = qobject_cast<ListWindow*>(window)) {
      if (found != nullptr) qFatal("two list windows");
      found = list;
    }
  }
  return found;
}

QTableView* Table() {
  return TheListWindow()->findChild<QTableView*>(QStringLiteral("ListTable"));
}

QStringList Column(int column) {
  QStringList texts;
  const QAbstractItemModel* model = Table()->model();
  for (int row = 0; row < model->rowCount(); ++row)
    texts << model->index(row, column).data().toString();
  return texts;
}

QStringList Nicknames(const ZooTable& table) {
  QStringList nicknames;
  for (int i = 0; i < table.Count; ++i) nicknames << platform::FromCp1251(table.Slots[i].Nickname);
  return nicknames;
}

const QStringList kBuiltInNicknames = {"Сима",   "Бим",      "Петя",  "Ванька",
                                       "Ольчик", "Пятнашка", "Гризля"};

// One of the recovery copies holds `bytes`.
bool CopyHolds(const QByteArray& bytes) {
  const QDir store(recovery::DefaultStoreFolder());
  for (const QString& name : store.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
    QFile file(store.filePath(name));
    if (file.open(QIODevice::ReadOnly) && file.readAll() == bytes) return true;
  }
  return false;
}

QByteArray Register() {
  return QByteArray::fromStdString(FormatDataFile(Form1->Table));
}

}  // namespace

class ListWindowTest : public QObject {
  Q_OBJECT

 private:
  CardDriver driver_;

  void OpenList() {
    Keys("F11");
    QVERIFY(TheListWindow() != nullptr);
    QVERIFY(QTest::qWaitForWindowActive(TheListWindow()));
  }

  void ClickHead(int column) {
    QHeaderView* header = Table()->horizontalHeader();
    const QPoint middle(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middle);
  }

 private slots:
  void initTestCase() {
    // The recovery copies go to Qt's test folder, never the user's own,
    // and none of an earlier run is taken for one of this run.
    QStandardPaths::setTestModeEnabled(true);
    QDir(recovery::DefaultStoreFolder()).removeRecursively();
  }

  void init() {
    QLocale::setDefault(QLocale::c());
    QVERIFY(driver_.Start());
  }

  void cleanup() {
    driver_.Stop();
    QVERIFY(TheListWindow() == nullptr);
    QLocale::setDefault(QLocale::c());
  }

  // F11 from the card in each mode and from the search window; once open,
  // F11 brings the same window to the front.
  void f11OpensTheListFromEveryWindowAndMode_data() {
    QTest::addColumn<QString>("before");
    QTest::newRow("viewing") << "";
    QTest::newRow("adding") << "F5";
    QTest::newRow("editing") << "F7";
    QTest::newRow("search window") << "F10";
  }

  void f11OpensTheListFromEveryWindowAndMode() {
    QFETCH(QString, before);
    Keys(before);
    if (before == QLatin1String("F10")) QVERIFY(QTest::qWaitForWindowActive(Form2));
    OpenList();
    ListWindow* list = TheListWindow();
    QCOMPARE(list->windowTitle(), QStringLiteral("Список животных"));
    QCOMPARE(Column(kNumberColumn), kRegisterOrder);
    QCOMPARE(Column(kWeightColumn).first(), QStringLiteral("4.2"));
    QCOMPARE(list->findChild<QLabel*>(QStringLiteral("CountLabel"))->text(),
             QStringLiteral("Всего записей: 7"));
    // The heads are the card's field names.
    QStringList heads;
    for (int column = 0; column < kColumnCount; ++column)
      heads << Table()->model()->headerData(column, Qt::Horizontal).toString();
    QStringList labels;
    for (const char* label : {"Label2", "Label3", "Label4", "Label5", "Label6"})
      labels << Form1->findChild<QLabel*>(QString::fromLatin1(label))->text();
    QCOMPARE(heads, labels);

    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    Keys("F11");
    QCOMPARE(TheListWindow(), list);
    QVERIFY(QTest::qWaitForWindowActive(list));
  }

  // A click on a head sorts by its column, a second click the other way,
  // and a click on another head starts that one going up.
  void headsSortTheList() {
    OpenList();
    ClickHead(kNicknameColumn);
    QCOMPARE(Column(kNumberColumn), kByNickname);
    ClickHead(kNicknameColumn);
    QStringList reversed(kByNickname.rbegin(), kByNickname.rend());
    QCOMPARE(Column(kNumberColumn), reversed);
    ClickHead(kWeightColumn);
    // 4.2, 32, 81, 463, 562, 756, 956: numbers, not texts.
    QCOMPARE(Column(kNumberColumn), (QStringList{"1", "6", "5", "4", "7", "3", "2"}));
  }

  // A store, a delete and a load each show at once, in the order chosen.
  void followsEveryChangeOfTheRegister() {
    OpenList();
    TheListWindow()->SortBy(kNicknameColumn);
    Form1->activateWindow();

    Keys("F5");
    Form1->findChild<QLineEdit*>(QStringLiteral("Edit2"))->setText(QStringLiteral("Лев"));
    Form1->findChild<QLineEdit*>(QStringLiteral("Edit3"))->setText(QStringLiteral("Арчи"));
    Keys("F8");
    QCOMPARE(Column(kNicknameColumn).first(), QStringLiteral("Арчи"));
    QCOMPARE(Column(kNumberColumn).first(), QStringLiteral("8"));
    QCOMPARE(TheListWindow()->findChild<QLabel*>(QStringLiteral("CountLabel"))->text(),
             QStringLiteral("Всего записей: 8"));

    Keys("F1");  // Сима
    driver_.Answer(QStringLiteral("OK"));
    Keys("F6");
    QVERIFY(!Column(kNicknameColumn).contains(QStringLiteral("Сима")));
    QCOMPARE(Column(kNicknameColumn).size(), 7);

    QTemporaryDir dir;
    ZooTable saved;
    saved.CommitEntry(1, platform::ToCp1251(QStringLiteral("Зебра")).c_str(),
                      platform::ToCp1251(QStringLiteral("Яша")).c_str(), 3, 300);
    saved.CommitEntry(2, platform::ToCp1251(QStringLiteral("Пони")).c_str(),
                      platform::ToCp1251(QStringLiteral("Искра")).c_str(), 4, 150);
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QVERIFY(WriteDataFile(saved).ok);
    Trigger("N12");
    QDir::setCurrent(old);
    QCOMPARE(Column(kNicknameColumn), (QStringList{"Искра", "Яша"}));
  }

  // Enter or a double-click on a row puts that record on the card as the
  // navigation keys do: in viewing as in an entry, which stays open.
  void choosingARowPutsItOnTheCard_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("double_click");
    QTest::addColumn<bool>("boxes_editable");
    QTest::newRow("Enter, viewing") << "" << false << false;
    QTest::newRow("double-click, viewing") << "" << true << false;
    QTest::newRow("Enter, adding") << "F5" << false << true;
  }

  void choosingARowPutsItOnTheCard() {
    QFETCH(QString, before);
    QFETCH(bool, double_click);
    QFETCH(bool, boxes_editable);
    Keys(before);
    OpenList();
    TheListWindow()->SortBy(kNicknameColumn);
    // Row 2 by nickname is Гризля, record 7, slot 6.
    const QModelIndex row = Table()->model()->index(2, kSpeciesColumn);
    Table()->setCurrentIndex(row);
    if (double_click) {
      const QPoint centre = Table()->visualRect(row).center();
      // A double-click is a click and a second press: the row is pressed first.
      QTest::mouseClick(Table()->viewport(), Qt::LeftButton, {}, centre);
      QTest::mouseDClick(Table()->viewport(), Qt::LeftButton, {}, centre);
    } else {
      QTest::keyClick(Table(), Qt::Key_Return);
    }
    QCOMPARE(Form1->Table.Current, 6);
    QCOMPARE(Box("Edit1")->text(), QStringLiteral("7"));
    QCOMPARE(Box("Edit3")->text(), QStringLiteral("Гризля"));
    QCOMPARE(Form1->StatusText(), QStringLiteral("Просмотр записей"));
    QCOMPARE(Form1->findChild<QLineEdit*>(QStringLiteral("Edit3"))->isEnabled(), boxes_editable);
  }

  // A screen reader names the window and the table and reads the heads and
  // each cell.
  void screenReaderReadsTheList() {
    OpenList();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(TheListWindow());
    QVERIFY(window != nullptr);
    QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Список животных"));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(Table());
    QVERIFY(table != nullptr);
    QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Все записи реестра"));
    QAccessibleTableInterface* cells = table->tableInterface();
    QVERIFY(cells != nullptr);
    QCOMPARE(cells->columnDescription(kSpeciesColumn), QStringLiteral("Вид животного"));
    QCOMPARE(cells->cellAt(0, kNicknameColumn)->text(QAccessible::Name), QStringLiteral("Сима"));
    QCOMPARE(cells->cellAt(6, kSpeciesColumn)->text(QAccessible::Name), QStringLiteral("Медведь"));
  }

  // The card's "Файл" menu exports in the list window's order while it is
  // open, in register order when it is closed.
  void exportFollowsTheListWindowsOrder() {
    QTemporaryDir dir;
    const QString closed = dir.filePath(QStringLiteral("closed.csv"));
    const QString open = dir.filePath(QStringLiteral("open.csv"));
    AnswerFileDialog(driver_.AnswerContext(), closed);
    Trigger("CsvListItem");

    OpenList();
    TheListWindow()->SortBy(kNicknameColumn);
    AnswerFileDialog(driver_.AnswerContext(), open);
    Trigger("CsvListItem");

    auto numbers = [](const QString& path) {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) return QStringList{QStringLiteral("no file")};
      QStringList first_fields;
      const QList<QByteArray> lines = file.readAll().split('\n');
      for (qsizetype i = 1; i < lines.size(); ++i) {
        // The separator of the machine's settings: ";" under Windows' Russian ones.
        const char separator = KeepersCsvSeparator().toLatin1();
        if (!lines[i].isEmpty())
          first_fields << QString::fromUtf8(lines[i].split(separator).first());
      }
      return first_fields;
    };
    QCOMPARE(numbers(closed), kRegisterOrder);
    QCOMPARE(numbers(open), kByNickname);
  }

  // The import from the card's "Файл" menu and from the list window's: the
  // file dialog proposes the list's file in the working folder, the
  // question asks with «Отмена» the default, and the register is replaced,
  // grown or left alone; one Ctrl+Z takes it back; the recovery copy
  // follows, and dannie.txt stays as it was.
  void importAsksThenReplacesOrAppends_data() {
    QTest::addColumn<bool>("from_list");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("nicknames");
    QTest::addColumn<QString>("shown");  // the nickname on the card afterwards
    const QStringList file = {"Арчи", "Ёжик \"Колючий\""};
    QTest::newRow("card, replace") << false << "Заменить" << file << file[0];
    QTest::newRow("list window, append")
        << true << "Добавить в конец" << kBuiltInNicknames + file << file[0];
    QTest::newRow("card, cancel") << false << "Отмена" << kBuiltInNicknames << "Сима";
    QTest::newRow("list window, Esc") << true << "" << kBuiltInNicknames << "Сима";
    QTest::newRow("card, Enter") << false << "<Enter>" << kBuiltInNicknames << "Сима";
  }

  void importAsksThenReplacesOrAppends() {
    QFETCH(bool, from_list);
    QFETCH(QString, answer);
    QFETCH(QStringList, nicknames);
    QFETCH(QString, shown);
    const WorkingFolder folder;
    const QByteArray saved = "1\r\n1\r\nКот\r\nБарсик\r\n2\r\n3.000000\r\n";
    folder.Put(QStringLiteral("dannie.txt"), saved);
    const QString csv = folder.FilePath(QStringLiteral("мой список.csv"));
    folder.Put(QStringLiteral("мой список.csv"),
               "\xEF\xBB\xBFПорядковый №;Вид животного;Кличка;Возраст;Вес, кг\r\n"
               "1;Лев;Арчи;4;190,5\r\n2;Ёж;\"Ёжик \"\"Колючий\"\"\";1;0,75\r\n");
    if (from_list) OpenList();

    QString proposed;
    AnswerFileDialog(driver_.AnswerContext(), csv, &proposed);
    QString title;
    QStringList buttons;
    QString default_button;
    QString escape_button;
    driver_.Answer(answer, [&](QMessageBox* box) {
      title = box->windowTitle();
      for (QAbstractButton* button : box->buttons()) buttons << button->text();
      default_button = box->defaultButton() != nullptr ? box->defaultButton()->text() : QString();
      escape_button = box->escapeButton() != nullptr ? box->escapeButton()->text() : QString();
    });
    if (from_list) {
      TheListWindow()->findChild<QAction*>(QStringLiteral("ImportItem"))->trigger();
    } else {
      Trigger("CsvImportItem");
    }

    QCOMPARE(proposed, QDir(folder.Path()).filePath(QStringLiteral("Список животных.csv")));
    QCOMPARE(title, QStringLiteral("Импорт записей"));
    QCOMPARE(buttons, (QStringList{"Заменить", "Добавить в конец", "Отмена"}));
    QCOMPARE(default_button, QStringLiteral("Отмена"));
    QCOMPARE(escape_button, QStringLiteral("Отмена"));
    QVERIFY2(driver_.Questions().value(0).contains(QStringLiteral("2 записи")),
             qPrintable(driver_.Questions().value(0)));
    QCOMPARE(Nicknames(Form1->Table), nicknames);
    QCOMPARE(Box("Edit3")->text(), shown);
    QCOMPARE(Box("Edit4")->text(), QString::number(nicknames.size()));
    if (from_list) QCOMPARE(Column(kNicknameColumn), nicknames);
    QFile data_file(folder.FilePath(QStringLiteral("dannie.txt")));
    QVERIFY(data_file.open(QIODevice::ReadOnly));
    QCOMPARE(data_file.readAll(), saved);
    if (nicknames == kBuiltInNicknames) return;

    QCOMPARE(Form1->Table.Slots[Form1->Table.Count - 1].Weight, 0.75);
    QVERIFY(CopyHolds(Register()));
    const QByteArray imported = Register();
    Keys("Ctrl+Z");
    QCOMPARE(Nicknames(Form1->Table), kBuiltInNicknames);
    QCOMPARE(Form1->StatusText(), QStringLiteral("Отменено: импорт из CSV"));
    QVERIFY(!CopyHolds(imported));
    Keys("Ctrl+Y");
    QCOMPARE(Nicknames(Form1->Table), nicknames);
  }

  // A file that cannot be imported whole is refused with the reason, and
  // nothing changes: no question, no step to undo.
  void refusedImportChangesNothing() {
    const WorkingFolder folder;
    const QString csv = folder.FilePath(QStringLiteral("Список животных.csv"));
    folder.Put(QStringLiteral("Список животных.csv"),
               "Порядковый №;Вид животного;Кличка;Возраст;Вес, кг\r\n"
               "1;Лев;Арчи;4;190,5\r\n2;Ёж;Ёжик;один;0,75\r\n");
    QString proposed;
    AnswerFileDialog(driver_.AnswerContext(), csv, &proposed);
    driver_.Answer(QStringLiteral("OK"));
    Trigger("CsvImportItem");
    QCOMPARE(driver_.Icons(), QList{QMessageBox::Warning});
    QVERIFY2(driver_.Questions().value(0).contains(
                 QStringLiteral("строка 3, столбец «Возраст»: «один»")),
             qPrintable(driver_.Questions().value(0)));
    QCOMPARE(Nicknames(Form1->Table), kBuiltInNicknames);
    QVERIFY(!Item("NUndo")->isEnabled());
  }
};

QTEST_MAIN(ListWindowTest)
#include "list_window_test.moc"
