// Two keepers, one register: a save finds that another program saved a
// different register in dannie.txt since this run read or wrote it, asks
// what to do, and does what the answer says: merges both sets of changes,
// writes the keeper's (the file's kept as the backup), takes the file's
// (undoably), or writes nothing. A touch or an equal copy asks nothing,
// and neither does a save of a run that never read or wrote the file.
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "card_driver.h"
#include "datafile/datafile.h"
#include "main/main.h"
#include "platform/platform.h"
#include "typing.h"
#include "working_folder.h"

namespace {

const QString kData = QStringLiteral("dannie.txt");
const QString kBackup = QStringLiteral("dannie.txt.bak");

QByteArray Bytes(const ZooTable& table) {
  return QByteArray::fromStdString(FormatDataFile(table));
}

QByteArray FileBytes(const QString& name) {
  QFile file(name);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

ZooTable Samples() {
  ZooTable table;
  table.LoadInitialRecords();
  return table;
}

// `table` with the nickname of record `place` (from 1) changed.
ZooTable Renamed(ZooTable table, int place, const char* nickname) {
  CopyField(table.Slots[place - 1].Nickname, nickname);
  return table;
}

// `table` with the age of record `place` (from 1) changed.
ZooTable Aged(ZooTable table, int place, int age) {
  table.Slots[place - 1].Age = age;
  return table;
}

// "Мурка" and "Бимка", Windows-1251.
const char* const kMurka = "\xCC\xF3\xF0\xEA\xE0";
const char* const kBimka = "\xC1\xE8\xEC\xEA\xE0";

// Once the next modal window titled `title` is open (not a message box),
// runs `answer` on it. Nothing happens once `context` is gone.
void AnswerWindow(QObject* context, const QString& title, std::function<void(QDialog*)> answer,
                  int tries = 1000) {
  QTimer::singleShot(10, context, [context, title, answer, tries] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || dialog->windowTitle() != title) {
      if (tries > 0) AnswerWindow(context, title, answer, tries - 1);
      return;
    }
    answer(dialog);
  });
}

}  // namespace

class TwoKeepersTest : public QObject {
  Q_OBJECT

 private:
  CardDriver driver_;
  QStringList& questions_ = driver_.Questions();
  std::unique_ptr<WorkingFolder> folder_;

  // Another program saves `table` in the file.
  void Put(const ZooTable& table) const { folder_->Put(kData, Bytes(table)); }

  // The keeper gives record `place` (from 1) the nickname `nickname` on the
  // card: to the record, F7, the nickname box, F8.
  static void RenameOnTheCard(int place, const char* nickname) {
    Press(Qt::Key_F1);
    for (int i = 1; i < place; ++i) Press(Qt::Key_F3);
    Press(Qt::Key_F7);
    QLineEdit* box = Box("Edit3");
    box->setFocus();
    box->selectAll();
    Type(box, platform::FromCp1251(nickname));
    Press(Qt::Key_F8);
  }

  // The keeper loads the file holding the sample animals and renames the
  // second one: the keeper's register.
  ZooTable LoadAndRename() {
    Put(Samples());
    Trigger("N12");
    RenameOnTheCard(2, kMurka);
    return Form1->Table;
  }

 private slots:
  void init() {
    QLocale::setDefault(QLocale::c());
    folder_ = std::make_unique<WorkingFolder>();
    QVERIFY(driver_.Start());
  }

  void cleanup() {
    driver_.Stop();
    folder_.reset();
  }

  void onlyAnotherRegisterIsAskedAbout_data() {
    QTest::addColumn<QString>("first");    // what this run did with the file first
    QTest::addColumn<QString>("between");  // what another program did then
    QTest::addColumn<bool>("asked");
    QTest::newRow("never read or written") << "nothing"
                                           << "another register" << false;
    QTest::newRow("loaded, left alone") << "load"
                                        << "nothing" << false;
    QTest::newRow("loaded, touched") << "load"
                                     << "touch" << false;
    QTest::newRow("loaded, an equal copy put in place") << "load"
                                                        << "equal copy" << false;
    QTest::newRow("loaded, the same register as UTF-8") << "load"
                                                        << "same register" << false;
    QTest::newRow("loaded, the keeper's register") << "load"
                                                   << "keeper's register" << false;
    QTest::newRow("loaded, another register") << "load"
                                              << "another register" << true;
    QTest::newRow("saved, another register") << "save"
                                             << "another register" << true;
    QTest::newRow("saved, touched") << "save"
                                    << "touch" << false;
  }

  // The question comes only when the file holds a register another program
  // saved since this run read or wrote it, different from the keeper's;
  // else the save writes the keeper's register as it always has, the file
  // it replaces kept as the backup.
  void onlyAnotherRegisterIsAskedAbout() {
    QFETCH(QString, first);
    QFETCH(QString, between);
    QFETCH(bool, asked);
    Put(Samples());
    if (first == QLatin1String("load")) Trigger("N12");
    if (first == QLatin1String("save")) Trigger("N13");
    Press(Qt::Key_F8);  // a copy of the first animal, appended
    const ZooTable mine = Form1->Table;
    const QByteArray there = FileBytes(kData);

    if (between == QLatin1String("touch")) {
      QFile file(kData);
      QVERIFY(file.open(QIODevice::ReadWrite));
      QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(3600),
                               QFileDevice::FileModificationTime));
    } else if (between == QLatin1String("equal copy")) {
      folder_->Put(QStringLiteral("copy.txt"), there);
      QVERIFY(QFile::remove(kData));
      QVERIFY(QFile::rename(QStringLiteral("copy.txt"), kData));
    } else if (between == QLatin1String("same register")) {
      folder_->Put(kData, platform::FromCp1251(there.constData()).toUtf8());
    } else if (between == QLatin1String("keeper's register")) {
      Put(mine);
    } else if (between == QLatin1String("another register")) {
      Put(Aged(Samples(), 6, 7));
    }
    const QByteArray replaced = FileBytes(kData);

    if (asked) driver_.Answer(QStringLiteral("Отмена"));
    Trigger("N13");
    QCOMPARE(questions_.size(), asked ? 1 : 0);
    QCOMPARE(FileBytes(kData), asked ? replaced : Bytes(mine));
    if (first == QLatin1String("nothing")) QCOMPARE(FileBytes(kBackup), replaced);
  }

  void answers_data() {
    QTest::addColumn<QString>("answer");
    // Whose register the file and the card hold afterwards: "merged",
    // "mine" or "theirs"; whether the backup holds the file's version;
    // whether Ctrl+Z then gives back the keeper's register.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("backup");
    QTest::addColumn<bool>("undo");
    QTest::newRow("Объединить") << "Объединить"
                                << "merged"
                                << "merged" << true << true;
    QTest::newRow("Enter") << "<Enter>"
                           << "merged"
                           << "merged" << true << true;
    QTest::newRow("Записать мои") << "Записать мои"
                                  << "mine"
                                  << "mine" << true << false;
    QTest::newRow("Считать из файла") << "Считать из файла"
                                      << "theirs"
                                      << "theirs" << false << true;
    QTest::newRow("Отмена") << "Отмена"
                            << "theirs"
                            << "mine" << false << false;
    QTest::newRow("Esc") << ""
                         << "theirs"
                         << "mine" << false << false;
  }

  // The keeper renamed the second animal while another program saved a
  // change of the sixth: the question says so, record by record, and each
  // answer keeps what its button says.
  void answers() {
    QFETCH(QString, answer);
    QFETCH(QString, file);
    QFETCH(QString, card);
    QFETCH(bool, backup);
    QFETCH(bool, undo);
    const ZooTable mine = LoadAndRename();
    const ZooTable theirs = Aged(Samples(), 6, 7);
    Put(theirs);
    const ZooTable merged = Aged(mine, 6, 7);
    const auto pick = [&](const QString& whose) {
      return Bytes(whose == QLatin1String("merged") ? merged
                   : whose == QLatin1String("mine") ? mine
                                                    : theirs);
    };

    QString title;
    QString default_button;
    driver_.Answer(answer, [&](QMessageBox* box) {
      title = box->windowTitle();
      default_button = box->defaultButton()->text();
    });
    Trigger("N13");
    QCOMPARE(title, QStringLiteral("Файл изменён"));
    QCOMPARE(default_button, QStringLiteral("Объединить"));
    QVERIFY2(questions_.value(0).contains(QStringLiteral("В файле: изменена запись 6 «Пятнашка».\n"
                                                         "У вас: изменена запись 2 «Мурка».\n")),
             qPrintable(questions_.value(0)));
    QVERIFY2(questions_.value(0).contains(QStringLiteral("останутся в «dannie.txt.bak»")),
             qPrintable(questions_.value(0)));

    QCOMPARE(FileBytes(kData), pick(file));
    QCOMPARE(Bytes(Form1->Table), pick(card));
    QCOMPARE(FileBytes(kBackup), backup ? Bytes(theirs) : QByteArray("(none)"));
    if (undo) {
      Keys(QStringLiteral("Ctrl+Z"));
      QCOMPARE(Bytes(Form1->Table), Bytes(mine));
    }
  }

  void recordsChangedDifferentlyAreChosen_data() {
    QTest::addColumn<QString>("choice");  // "mine", "theirs" or "cancel"
    QTest::newRow("the keeper's version, as preselected") << "mine";
    QTest::newRow("the file's version") << "theirs";
    QTest::newRow("cancelled") << "cancel";
  }

  // Both renamed the second animal, differently, and the file's side aged
  // the sixth: the two versions of the second are chosen between side by
  // side, the keeper's preselected; the sixth arrives either way.
  void recordsChangedDifferentlyAreChosen() {
    QFETCH(QString, choice);
    const ZooTable mine = LoadAndRename();
    const ZooTable theirs = Aged(Renamed(Samples(), 2, kBimka), 6, 7);
    Put(theirs);

    QString default_button;
    bool preselected = false;
    QString shown;
    driver_.Answer(QStringLiteral("Объединить"), [&](QMessageBox* box) {
      default_button = box->defaultButton()->text();
      AnswerWindow(driver_.AnswerContext(), QStringLiteral("Объединение записей"),
                   [&](QDialog* chooser) {
                     auto* keepers = chooser->findChild<QRadioButton*>(QStringLiteral("Mine1"));
                     auto* files = chooser->findChild<QRadioButton*>(QStringLiteral("Theirs1"));
                     if (keepers == nullptr || files == nullptr) {
                       chooser->reject();
                       return;
                     }
                     preselected = keepers->isChecked();
                     shown = keepers->text() + u'|' + files->text();
                     if (choice == QLatin1String("theirs")) files->click();
                     if (choice == QLatin1String("cancel")) {
                       chooser->reject();
                     } else {
                       chooser->accept();
                     }
                   });
    });
    Trigger("N13");
    QCOMPARE(default_button, QStringLiteral("Отмена"));
    QVERIFY2(questions_.value(0).contains(
                 QStringLiteral("Изменены по-разному и в файле, и у вас: запись 2 «Бим».")),
             qPrintable(questions_.value(0)));
    QVERIFY(preselected);
    QVERIFY2(shown.contains(QStringLiteral("Кличка: Мурка")) &&
                 shown.contains(QStringLiteral("Кличка: Бимка")),
             qPrintable(shown));

    const ZooTable expected = choice == QLatin1String("cancel")
                                  ? mine
                                  : Aged(choice == QLatin1String("theirs") ? theirs : mine, 6, 7);
    QCOMPARE(Bytes(Form1->Table), Bytes(expected));
    QCOMPARE(FileBytes(kData), choice == QLatin1String("cancel") ? Bytes(theirs) : Bytes(expected));
  }

  // The file changed again while the keeper answered: nothing is written
  // over the newer register; the question is asked again, about it.
  void aFileChangedWhileAskingIsAskedAboutAgain() {
    LoadAndRename();
    Put(Aged(Samples(), 6, 7));
    const ZooTable newer = Aged(Samples(), 5, 9);
    driver_.Answer(QStringLiteral("Записать мои"), [&](QMessageBox*) {
      Put(newer);
      driver_.Answer(QStringLiteral("Отмена"));
    });
    Trigger("N13");
    QCOMPARE(questions_.size(), 2);
    QVERIFY2(questions_[1].contains(QStringLiteral("В файле: изменена запись 5 «Ольчик».")),
             qPrintable(questions_[1]));
    QCOMPARE(FileBytes(kData), Bytes(newer));
  }

  // A merge is saved: the next save, with nothing changed since, asks
  // nothing, and writes over nothing of another's.
  void aMergedSaveIsTheRunsOwn() {
    LoadAndRename();
    Put(Aged(Samples(), 6, 7));
    driver_.Answer(QStringLiteral("Объединить"));
    Trigger("N13");
    const QByteArray backup = FileBytes(kBackup);
    RenameOnTheCard(3, kBimka);
    Trigger("N13");
    QCOMPARE(questions_.size(), 1);
    QCOMPARE(FileBytes(kData), Bytes(Form1->Table));
    QCOMPARE(FileBytes(kBackup), backup);
  }
};

QTEST_MAIN(TwoKeepersTest)
#include "two_keepers_test.moc"
