// The card window driven as a user drives it: function keys sent to the
// focused widget, button clicks, typing, and answers to its dialogs.
#include "main/main.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>

#include "Unit2/Unit2.h"
#include "card_driver.h"
#include "case_name.h"
#include "cursor_in_view.h"
#include "platform/platform.h"
#include "system_call_faults.h"
#include "typing.h"
#include "working_folder.h"

namespace {

const QString kViewing = QStringLiteral("Просмотр записей");
const QString kAdding = QStringLiteral("Добавление записи");
const QString kEditing = QStringLiteral("Редактирование записи");
const QString kDeleting = QStringLiteral("Удаление записи");
const QString kSearching = QStringLiteral("Поиск записей");

// The controls whose enabling the modes decide, in the order of the
// "enabled" strings of the test tables: one character a control.
const char* const kModeControls[] = {
    "Button1", "Button2",  "Button3", "Button4", "Button5", "Button6", "Button7", "Button8",
    "Button9", "Button10", "Edit1",   "Edit2",   "Edit3",   "Edit12",  "Edit13",  "Edit4"};
const char* const kViewEnabling = "1111111001000000";
const char* const kEntryEnabling = "0000100110011110";

QString Text(const char* cp1251) {
  return platform::FromCp1251(cp1251);
}

}  // namespace

class CardWindowTest : public QObject {
  Q_OBJECT

 private:
  // The card window, and the texts and icons of the message boxes it
  // answered; any other message box fails the test at once.
  CardDriver driver_;
  QStringList& dialog_texts_ = driver_.Questions();
  QList<QMessageBox::Icon>& dialog_icons_ = driver_.Icons();
  // Each test runs in a folder of its own, where its dannie.txt lives.
  std::unique_ptr<WorkingFolder> folder_;

  // Card boxes Edit1, Edit2, Edit3, Edit12, Edit13, then Edit4.
  QStringList Card() {
    QStringList texts;
    for (const char* name : {"Edit1", "Edit2", "Edit3", "Edit12", "Edit13", "Edit4"}) {
      texts << Box(name)->text();
    }
    return texts;
  }

  QString Enabling() {
    QString flags;
    for (const char* name : kModeControls) {
      flags += Control<QWidget>(name)->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
    }
    return flags;
  }

  // Answers the next message box (see CardDriver::Answer).
  void AnswerDialogs(const QString& answer, std::function<void()> while_open = {}) {
    driver_.Answer(answer, [while_open](QMessageBox*) {
      if (while_open) while_open();
    });
  }

  // Runs a line of key names: "F5", "F6:ok" (delete answered OK),
  // "F6:cancel", "F6:esc". A key given an answer must ask its question.
  void Run(const QString& keys) {
    for (const QString& step : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      const QStringList parts = step.split(QLatin1Char(':'));
      const qsizetype asked = dialog_texts_.size();
      if (parts.size() > 1) {
        AnswerDialogs(parts[1] == QLatin1String("ok")       ? QStringLiteral("OK")
                      : parts[1] == QLatin1String("cancel") ? QStringLiteral("Cancel")
                                                            : QString());
      }
      bool ok = false;
      const int number = parts[0].mid(1).toInt(&ok);
      QVERIFY2(ok && number >= 1 && number <= 12, qPrintable(step));
      Press(Qt::Key_F1 + number - 1);
      if (parts.size() > 1)
        QVERIFY2(dialog_texts_.size() == asked + 1, qPrintable(step + " asked nothing"));
    }
  }

  // The test's dannie.txt.
  QString DataFilePath() const { return folder_->FilePath(QStringLiteral("dannie.txt")); }

  // Puts `bytes` as the test's dannie.txt, over what is there.
  void PutDataFile(const QByteArray& bytes) const {
    folder_->Put(QStringLiteral("dannie.txt"), bytes);
  }

  const ZooRecord& Slot(int index) { return Form1->Table.Slots[index]; }

  void VerifySlot(int index, int number, const QString& species, const QString& nickname, int age,
                  double weight) {
    const ZooRecord& slot = Slot(index);
    QCOMPARE(slot.Number, number);
    QCOMPARE(Text(slot.Species), species);
    QCOMPARE(Text(slot.Nickname), nickname);
    QCOMPARE(slot.Age, age);
    QCOMPARE(slot.Weight, weight);
  }

  void TypeInto(const char* box, const QString& text) {
    QLineEdit* edit = Box(box);
    edit->setFocus();
    edit->selectAll();
    Type(edit, text);
  }

  void ShowWindows() { QVERIFY(driver_.Start()); }

 private slots:
  void init() {
    // Every test starts with a "." for the decimal point, whatever the
    // machine's regional settings say; a test that wants another sets it.
    QLocale::setDefault(QLocale::c());
    folder_ = std::make_unique<WorkingFolder>();
    ShowWindows();
  }

  void cleanup() {
    driver_.Stop();
    QLocale::setDefault(QLocale::c());
    folder_.reset();
  }

  void startState() {
    QCOMPARE(Card(), (QStringList{"1", "Кошка", "Сима", "5", "4.2", "7"}));
    QCOMPARE(Form1->StatusText(), kAdding);
    QCOMPARE(Enabling(), QString::fromLatin1(kViewEnabling));
    QCOMPARE(Form1->Table.EntryMode, static_cast<std::int32_t>(Adding));
    QCOMPARE(Form1->windowTitle(), QStringLiteral("База Зоопарк"));
    QVERIFY(Form2 == nullptr || !Form2->isVisible());
  }

  void layoutOfTheWindow() {
    auto* menu = Control<QMenuBar>("MainMenu1");
    auto* card = Control<QWidget>("GroupBox1");
    auto* status = Control<QStatusBar>("StatusBar1");
    // Client area below the menu bar: the card, then the status line.
    QCOMPARE(Form1->height() - menu->height(), 313);
    QCOMPARE(Form1->width(), 389);
    QCOMPARE(card->geometry(), QRect(0, menu->height(), 389, 294));
    QCOMPARE(status->geometry(), QRect(0, menu->height() + 294, 389, 19));
    // Not resizable.
    QCOMPARE(Form1->minimumSize(), Form1->maximumSize());

    // Every box, label and button shows whole: inside the card, and none
    // covering another.
    QList<QWidget*> controls;
    for (QWidget* child : card->findChildren<QWidget*>()) {
      if (qobject_cast<QLineEdit*>(child) || qobject_cast<QLabel*>(child) ||
          qobject_cast<QPushButton*>(child)) {
        controls << child;
      }
    }
    QCOMPARE(controls.size(), 22);
    for (QWidget* control : controls) {
      const QRect place(control->mapTo(card, QPoint(0, 0)), control->size());
      QVERIFY2(card->rect().contains(place), qPrintable(control->objectName()));
      for (QWidget* other : controls) {
        const QRect other_place(other->mapTo(card, QPoint(0, 0)), other->size());
        QVERIFY2(other == control || !place.intersects(other_place),
                 qPrintable(control->objectName() + " covers " + other->objectName()));
      }
    }

    // Where Tahoma exists (on Windows it always does) it is the face shown.
    if (QFontDatabase::hasFamily(QStringLiteral("Tahoma"))) {
      QCOMPARE(QFontInfo(card->font()).family(), QStringLiteral("Tahoma"));
      QCOMPARE(QFontInfo(Box("Edit2")->font()).family(), QStringLiteral("Tahoma"));
    }
    // Fonts as the screen really shows them, whichever face stands in for Tahoma.
    QCOMPARE(QFontInfo(card->font()).pixelSize(), 12);
    QVERIFY(QFontInfo(card->font()).bold());
    QCOMPARE(QFontInfo(Control<QLabel>("Label2")->font()).pixelSize(), 12);
    QCOMPARE(QFontInfo(Box("Edit2")->font()).pixelSize(), 12);
    QCOMPARE(QFontInfo(Control<QWidget>("Button5")->font()).pixelSize(), 19);
    QVERIFY(QFontInfo(Control<QWidget>("Button5")->font()).bold());
    // The boxes are disabled while viewing and must stay maroon then too.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      const CaseName named(QStringLiteral("colour group %1").arg(group));
      QCOMPARE(Box("Edit2")->palette().color(group, QPalette::Text), QColor(128, 0, 0));
    }
  }

  // The forms ask for Tahoma, which Linux rarely has; whatever face stands in
  // for it must leave the labels of both windows whole. The labels were sized
  // to Tahoma's text, so the stand-in may overhang by the faint anti-aliased
  // column at the end of the last letter, but by no more.
  void labelsFitTheirText() {
    if (QSysInfo::kernelType() == QLatin1String("winnt")) {
      // The Windows tests run under Wine, whose only Tahoma is a stand-in of
      // its own with wider bold letters than the Tahoma the labels were
      // sized to; no other face is there to stand in.
      QSKIP("the Windows test run has only Wine's Tahoma, not Windows' own");
    }
    constexpr int kAntiAliasedEdge = 1;
    Run("F10");
    QList<QLabel*> labels = Control<QWidget>("GroupBox1")->findChildren<QLabel*>();
    labels += Form2->findChildren<QLabel*>();
    QCOMPARE(labels.size(), 8);
    for (QLabel* label : labels) {
      const int text_width = QFontMetrics(label->font()).horizontalAdvance(label->text());
      QVERIFY2(text_width <= label->width() + kAntiAliasedEdge,
               qPrintable(QStringLiteral("%1: %2 pixels of text in %3")
                              .arg(label->objectName())
                              .arg(text_width)
                              .arg(label->width())));
    }
  }

  // A screen reader announces a box by its label and a button by its hint.
  void accessibleNames() {
    const QList<QPair<const char*, const char*>> buddies = {
        {"Label2", "Edit1"},  {"Label3", "Edit2"},  {"Label4", "Edit3"},
        {"Label5", "Edit12"}, {"Label6", "Edit13"}, {"Label1", "Edit4"}};
    for (const auto& [label, box] : buddies) {
      const CaseName named(QString::fromLatin1(label));
      QCOMPARE(Control<QLabel>(label)->buddy(), Box(box));
    }
    const QStringList hints = {"К первой записи",
                               "Назад",
                               "Вперед",
                               "К последней записи",
                               "Добавить запись",
                               "Удалить запись",
                               "Редактировать запись",
                               "Принять изменения",
                               "Отменить изменения",
                               "Поиск записей"};
    for (int i = 0; i < hints.size(); ++i) {
      const QString name = QStringLiteral("Button%1").arg(i + 1);
      const CaseName named(name);
      auto* button = Control<QPushButton>(qPrintable(name));
      QCOMPARE(button->toolTip(), hints[i]);
      QCOMPARE(button->accessibleName(), hints[i]);
    }
  }

  // Task bars and window switchers show the window's own icon; it comes
  // from inside the program, so it is there without the installed theme.
  void bothWindowsShowTheProgramIcon() {
    Run("F10");
    for (QWidget* window : {static_cast<QWidget*>(Form1), static_cast<QWidget*>(Form2)}) {
      QVERIFY2(window->isVisible(), qPrintable(window->objectName()));
      const QIcon icon = window->windowHandle()->icon();
      QVERIFY2(!icon.pixmap(64, 64).isNull(), qPrintable(window->objectName()));
    }
    QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("zoo"));
  }

  void tabOrder() {
    Run("F5");  // the four entry boxes on, so the chain can be walked
    QStringList order;
    QWidget* widget = Box("Edit1");
    do {
      const QString name = widget->objectName();
      if (name.startsWith(QLatin1String("Edit")) || name.startsWith(QLatin1String("Button"))) {
        order << name;
      }
      widget = widget->nextInFocusChain();
    } while (widget != Box("Edit1"));
    QCOMPARE(order, (QStringList{"Edit1", "Edit2", "Edit3", "Edit12", "Edit13", "Button1",
                                 "Button2", "Button3", "Button4", "Button5", "Button6", "Button7",
                                 "Button8", "Button9", "Button10", "Edit4"}));
  }

  // The menu item with each caption and its function key run the same
  // command; what the card, the status line and the dialogs show afterwards
  // tells which command ran.
  void eachKeyAndMenuItemRunsItsCommand_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("answer");  // the question the command asks, answered
    QTest::addColumn<QString>("state");   // Current, Count, status, enabling, questions
    const QString view = QString::fromLatin1(kViewEnabling);
    const QString entry = QString::fromLatin1(kEntryEnabling);
    auto state = [](int current, int count, const QString& status, const QString& enabling,
                    int questions) {
      return QStringLiteral("%1 %2 %3 %4 %5")
          .arg(current)
          .arg(count)
          .arg(status, enabling)
          .arg(questions);
    };
    QTest::newRow("first") << "К первой записи"
                           << "F1"
                           << "F3 F3"
                           << "" << state(0, 7, kViewing, view, 0);
    QTest::newRow("previous") << "Назад"
                              << "F2"
                              << "F3 F3"
                              << "" << state(1, 7, kViewing, view, 0);
    QTest::newRow("next") << "Вперед"
                          << "F3"
                          << ""
                          << "" << state(1, 7, kViewing, view, 0);
    QTest::newRow("last") << "К последней записи"
                          << "F4"
                          << ""
                          << "" << state(6, 7, kViewing, view, 0);
    QTest::newRow("add") << "Добавить запись"
                         << "F5"
                         << ""
                         << "" << state(0, 7, kAdding, entry, 0);
    QTest::newRow("delete") << "Удалить запись"
                            << "F6"
                            << "F3"
                            << "OK" << state(1, 6, kDeleting, view, 1);
    QTest::newRow("edit") << "Редактировать запись"
                          << "F7"
                          << ""
                          << "" << state(0, 7, kEditing, entry, 0);
    QTest::newRow("accept") << "Принять изменения"
                            << "F8"
                            << "F3"
                            << "" << state(7, 8, kViewing, view, 0);
    QTest::newRow("cancel") << "Отменить изменения"
                            << "F9"
                            << "F3 F5"
                            << "" << state(0, 7, kViewing, view, 0);
    QTest::newRow("search") << "Поиск записей"
                            << "F10"
                            << ""
                            << "" << state(0, 7, kSearching, view, 0);
  }

  void eachKeyAndMenuItemRunsItsCommand() {
    QFETCH(QString, caption);
    QFETCH(QString, key);
    QFETCH(QString, before);
    QFETCH(QString, answer);
    QFETCH(QString, state);
    auto state_now = [this] {
      return QStringLiteral("%1 %2 %3 %4 %5")
          .arg(Form1->Table.Current)
          .arg(Form1->Table.Count)
          .arg(Form1->StatusText(), Enabling())
          .arg(dialog_texts_.size());
    };
    Run(before);
    if (!answer.isEmpty()) AnswerDialogs(answer);
    Keys(key);
    QCOMPARE(state_now(), state);

    ShowWindows();
    Run(before);
    QList<QAction*> items;
    for (QAction* action : Form1->findChildren<QAction*>()) {
      if (action->text() == caption && !action->menu()) items << action;
    }
    QCOMPARE(items.size(), 1);
    QCOMPARE(items[0]->shortcut(), QKeySequence(key));
    if (!answer.isEmpty()) AnswerDialogs(answer);
    items[0]->trigger();
    QCOMPARE(state_now(), state);
  }

  void wrapAround() {
    Run("F2");
    QCOMPARE(Card().mid(0, 3), (QStringList{"7", "Медведь", "Гризля"}));
    QCOMPARE(Form1->StatusText(), kViewing);
    Run("F3");
    QCOMPARE(Card().mid(0, 3), (QStringList{"1", "Кошка", "Сима"}));
    Run("F4");
    QCOMPARE(Form1->Table.Current, 6);
    Run("F3");
    QCOMPARE(Form1->Table.Current, 0);
    Run("F3 F3");
    QCOMPARE(Card().mid(0, 3), (QStringList{"3", "Жираф", "Петя"}));
    Run("F1");
    QCOMPARE(Form1->Table.Current, 0);
  }

  // F2 and F3 from every record, all the way round.
  void walkThroughEveryRecordBothWays() {
    const QStringList species = {"Кошка", "Бигимот", "Жираф", "Тигр", "Косуля", "Удав", "Медведь"};
    Run("F4");
    for (int number = 6; number >= 1; --number) {
      const CaseName named(QStringLiteral("F2 to record %1").arg(number));
      Run("F2");
      QCOMPARE(Card().mid(0, 2), (QStringList{QString::number(number), species[number - 1]}));
    }
    Run("F2");
    QCOMPARE(Card().mid(0, 2), (QStringList{"7", "Медведь"}));
    for (int number = 1; number <= 7; ++number) {
      const CaseName named(QStringLiteral("F3 to record %1").arg(number));
      Run("F3");
      QCOMPARE(Card().mid(0, 2), (QStringList{QString::number(number), species[number - 1]}));
    }
  }

  void wrapAroundWithOneRecord() {
    Form1->Table.Count = 1;
    for (const char* keys : {"F1", "F2", "F3", "F4"}) {
      const CaseName named(QString::fromLatin1(keys));
      Run(keys);
      QCOMPARE(Form1->Table.Current, 0);
      QCOMPARE(Box("Edit2")->text(), QStringLiteral("Кошка"));
    }
  }

  void buttonsRunTheirCommands() {
    auto click = [this](const char* name) {
      QTest::mouseClick(Control<QPushButton>(name), Qt::LeftButton);
    };
    click("Button3");
    QCOMPARE(Form1->Table.Current, 1);
    click("Button4");
    QCOMPARE(Form1->Table.Current, 6);
    click("Button2");
    QCOMPARE(Form1->Table.Current, 5);
    click("Button1");
    QCOMPARE(Form1->Table.Current, 0);
    click("Button5");
    TypeInto("Edit2", QStringLiteral("Лев"));
    click("Button8");
    QCOMPARE(Form1->Table.Count, 8);
    QCOMPARE(Text(Slot(7).Species), QStringLiteral("Лев"));
    click("Button7");
    QCOMPARE(Enabling(), QString::fromLatin1(kEntryEnabling));
    click("Button9");
    QCOMPARE(Enabling(), QString::fromLatin1(kViewEnabling));
    AnswerDialogs(QStringLiteral("OK"));
    click("Button6");
    QCOMPARE(Form1->Table.Count, 7);
    click("Button10");
    QVERIFY(Form2->isVisible());
    QCOMPARE(Form1->StatusText(), kSearching);
  }

  // The enabling, the status text and EntryMode after each command, in
  // every mode it can be given in.
  void enablingAfterEachCommand_data() {
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("entry_mode");
    const QString view = QString::fromLatin1(kViewEnabling);
    const QString entry = QString::fromLatin1(kEntryEnabling);
    QTest::newRow("start") << "" << view << kAdding << int{Adding};
    QTest::newRow("add") << "F5" << entry << kAdding << int{Adding};
    QTest::newRow("edit") << "F7" << entry << kEditing << int{Editing};
    QTest::newRow("add, accept") << "F5 F8" << view << kViewing << int{Adding};
    QTest::newRow("edit, accept") << "F7 F8" << view << kViewing << int{Editing};
    QTest::newRow("add, cancel") << "F5 F9" << view << kViewing << int{Adding};
    QTest::newRow("edit, cancel") << "F7 F9" << view << kViewing << int{Editing};
    QTest::newRow("cancel when viewing") << "F9" << view << kViewing << int{Adding};
    QTest::newRow("accept when viewing") << "F8" << view << kViewing << int{Adding};
    QTest::newRow("edit, add") << "F7 F5" << entry << kAdding << int{Adding};
    QTest::newRow("add, edit") << "F5 F7" << entry << kEditing << int{Editing};
    QTest::newRow("delete OK when viewing") << "F6:ok" << view << kDeleting << int{Adding};
    QTest::newRow("delete OK when adding") << "F5 F6:ok" << entry << kDeleting << int{Adding};
    QTest::newRow("delete Cancel when editing")
        << "F7 F6:cancel" << entry << kDeleting << int{Editing};
    QTest::newRow("delete Esc when viewing") << "F6:esc" << view << kDeleting << int{Adding};
    QTest::newRow("navigate when adding") << "F5 F3" << entry << kViewing << int{Adding};
    QTest::newRow("navigate when editing") << "F7 F4 F2 F1" << entry << kViewing << int{Editing};
    QTest::newRow("search when editing") << "F7 F10" << entry << kSearching << int{Editing};
    QTest::newRow("search when viewing") << "F10" << view << kSearching << int{Adding};
  }

  void enablingAfterEachCommand() {
    QFETCH(QString, keys);
    QFETCH(QString, enabled);
    QFETCH(QString, status);
    QFETCH(int, entry_mode);
    Run(keys);
    QCOMPARE(Enabling(), enabled);
    QCOMPARE(Form1->StatusText(), status);
    QCOMPARE(Form1->Table.EntryMode, entry_mode);
  }

  // Keys work also while their buttons are disabled: navigation in an
  // entry mode puts the chosen record into the still editable boxes.
  void navigationKeysInEntryModes() {
    Run("F5 F4");
    QCOMPARE(Card().mid(0, 5), (QStringList{"7", "Медведь", "Гризля", "9", "562"}));
    QVERIFY(Box("Edit2")->isEnabled());
    Run("F7 F1");
    QCOMPARE(Box("Edit2")->text(), QStringLiteral("Кошка"));
    QVERIFY(Box("Edit2")->isEnabled());
    QCOMPARE(Form1->Table.EntryMode, static_cast<std::int32_t>(Editing));
  }

  void keysWhileSearchWindowHasFocus() {
    Run("F10");
    QVERIFY(Form2->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(Form2));
    QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(Form2));
    Run("F3");
    QCOMPARE(Form1->Table.Current, 1);
    QCOMPARE(Form1->StatusText(), kViewing);
    Run("F5");
    QCOMPARE(Enabling(), QString::fromLatin1(kEntryEnabling));
    Run("F9 F1 F4");
    QCOMPARE(Form1->Table.Current, 6);
    QCOMPARE(Enabling(), QString::fromLatin1(kViewEnabling));
  }

  // While a modal dialog is open, no function key reaches a command.
  void keysDoNothingWhileADialogIsOpen() {
    QList<std::shared_ptr<QSignalSpy>> spies;
    for (QAction* action : Form1->findChildren<QAction*>()) {
      if (!action->shortcut().isEmpty()) {
        spies << std::make_shared<QSignalSpy>(action, &QAction::triggered);
      }
    }
    QVERIFY(spies.size() == 11);
    bool pressed = false;
    AnswerDialogs(QStringLiteral("Cancel"), [&pressed] {
      for (int key = Qt::Key_F1; key <= Qt::Key_F12; ++key) Press(key);
      pressed = true;
    });
    Press(Qt::Key_F6);
    QVERIFY(pressed);
    int triggered = 0;
    for (const auto& spy : spies) triggered += static_cast<int>(spy->count());
    QCOMPARE(triggered, 1);  // F6 itself
    QCOMPARE(Form1->Table.Current, 0);
    QCOMPARE(Form1->Table.Count, 7);
    QCOMPARE(Form1->StatusText(), kDeleting);
    QVERIFY(Form2 == nullptr || !Form2->isVisible());
  }

  // Hovering a menu item sends a status tip to the window; the status text
  // must survive it.
  void statusTextSurvivesMenuHover() {
    Run("F7");
    auto* menu = Control<QMenu>("N111");
    auto* item = Form1->findChild<QAction*>(QStringLiteral("N4"));
    menu->popup(Form1->mapToGlobal(QPoint(40, 20)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QTest::mouseMove(menu, menu->actionGeometry(item).center());
    menu->setActiveAction(item);
    QStatusTipEvent tip(QString{});
    QApplication::sendEvent(Form1, &tip);
    menu->close();
    QCOMPARE(Form1->StatusText(), kEditing);
    auto* line = Control<QStatusBar>("StatusBar1")->findChild<QLabel*>();
    QVERIFY(line != nullptr && line->isVisible());
    QCOMPARE(line->text(), kEditing);
  }

  void exitMenuItemEndsTheProgram() {
    QAction* exit = nullptr;
    for (QAction* action : Control<QMenuBar>("MainMenu1")->actions()) {
      if (action->text() == QStringLiteral("Выход")) exit = action;
    }
    QVERIFY(exit != nullptr);  // a command on the menu bar itself
    QCOMPARE(exit->shortcut(), QKeySequence(Qt::Key_F12));
    QTimer::singleShot(0, this, [exit] { exit->trigger(); });
    QCOMPARE(QApplication::exec(), 0);
  }

  void exitKeyEndsTheProgram() {
    Run("F5");  // in the middle of an entry: no question asked
    TypeInto("Edit2", QStringLiteral("abc"));
    QTimer::singleShot(0, this, [] { Press(Qt::Key_F12); });
    QCOMPARE(QApplication::exec(), 0);
    QCOMPARE(Form1->Table.Count, 7);
  }

  // The search window is built when F10 first shows it; it reads the card
  // window's own register as it stands, and hiding it keeps what was typed.
  void searchWindowReadsTheCardsRegisterAndKeepsItsState() {
    Run("F5");
    TypeInto("Edit2", QStringLiteral("Зебу"));
    TypeInto("Edit12", QStringLiteral("12"));
    Run("F8 F10");
    QVERIFY(QTest::qWaitForWindowActive(Form2));
    const QPointer<TForm2> first = Form2;
    auto* chooser = Form2->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    auto* value = Form2->findChild<QLineEdit*>(QStringLiteral("Edit1"));
    auto* list = Form2->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    chooser->setCurrentIndex(1);
    value->setFocus();
    Type(value, QStringLiteral("Зеб"));
    QTest::mouseClick(Form2->findChild<QPushButton*>(QStringLiteral("Button1")), Qt::LeftButton);
    QCOMPARE(list->toPlainText(), QStringLiteral("8  Зебу    12  0"));

    QTest::mouseClick(Form2->findChild<QPushButton*>(QStringLiteral("Button2")), Qt::LeftButton);
    QVERIFY(!Form2->isVisible());
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
    Run("F10");
    QCOMPARE(Form2, first.data());
    QCOMPARE(value->text(), QStringLiteral("Зеб"));
    QCOMPARE(chooser->currentIndex(), 1);
  }

  void closingTheCardEndsTheProgramWhileSearchIsOpen() {
    Run("F10");
    QVERIFY(Form2->isVisible());
    QTimer::singleShot(0, this, [] { Form1->close(); });
    QCOMPARE(QApplication::exec(), 0);
  }

  // ---- Entry commands ----

  void acceptRightAfterStartAppendsACopyOfTheFirst() {
    Run("F8");
    QCOMPARE(Form1->Table.Count, 8);
    QCOMPARE(Form1->Table.Current, 7);
    VerifySlot(7, 1, "Кошка", "Сима", 5, 4.2);
    QCOMPARE(Card(), (QStringList{"1", "Кошка", "Сима", "5", "4.2", "8"}));
    QCOMPARE(Form1->StatusText(), kViewing);
  }

  void addTypeAndAccept() {
    Run("F5");
    QCOMPARE(Card(), (QStringList{"8", "", "", "", "", "7"}));
    TypeInto("Edit2", QStringLiteral("Белый медведь"));
    TypeInto("Edit3", QStringLiteral("Умка"));
    TypeInto("Edit12", QStringLiteral("4"));
    TypeInto("Edit13", QStringLiteral("190"));
    Run("F8");
    QCOMPARE(Form1->Table.Count, 8);
    QCOMPARE(Form1->Table.Current, 7);
    VerifySlot(7, 8, "Белый медведь", "Умка", 4, 190);
    QCOMPARE(Card(), (QStringList{"8", "Белый медведь", "Умка", "4", "190", "8"}));
    QCOMPARE(Form1->StatusText(), kViewing);
  }

  // The card keeps what was typed; the stored value shows on the next visit.
  void acceptKeepsTheTypedTexts() {
    Run("F5");
    TypeInto("Edit12", QStringLiteral("12лет"));
    Run("F8");
    QCOMPARE(Slot(7).Age, 12);
    QCOMPARE(Box("Edit12")->text(), QStringLiteral("12лет"));
    Run("F3 F2");
    QCOMPARE(Box("Edit12")->text(), QStringLiteral("12"));
  }

  void addAndAcceptAtOnce() {
    Run("F5 F8");
    QCOMPARE(Form1->Table.Count, 8);
    VerifySlot(7, 8, "", "", 0, 0);
    QCOMPARE(Card(), (QStringList{"8", "", "", "", "", "8"}));
  }

  void addAndCancel() {
    Run("F3 F5");
    TypeInto("Edit2", QStringLiteral("Лев"));
    Run("F9");
    QCOMPARE(Form1->Table.Count, 7);
    QCOMPARE(Card(), (QStringList{"1", "Кошка", "Сима", "5", "4.2", "7"}));
  }

  void editTheThirdNickname() {
    Run("F3 F3 F7");
    TypeInto("Edit3", QStringLiteral("Пётр"));
    Run("F8");
    QCOMPARE(Form1->Table.Count, 7);
    VerifySlot(2, 3, "Жираф", "Пётр", 5, 756);
    QCOMPARE(Card(), (QStringList{"3", "Жираф", "Пётр", "5", "756", "7"}));
  }

  void typedTextsFitTheirFields() {
    QCOMPARE(Box("Edit2")->maxLength(), 99);
    QCOMPARE(Box("Edit3")->maxLength(), static_cast<int>(kNicknameSize) - 1);
    Run("F5");
    TypeInto("Edit2", QString(120, QLatin1Char('x')));
    TypeInto("Edit3", QString(60, QChar(0x44F)));  // я
    Run("F8");
    QCOMPARE(Text(Slot(7).Species), QString(99, QLatin1Char('x')));
    QCOMPARE(Text(Slot(7).Nickname), QString(49, QChar(0x44F)));
    QCOMPARE(Box("Edit3")->text(), Text(Slot(7).Nickname));
  }

  // A species longer than its box shows from its first letter whenever the
  // card shows it: right after it is stored, when a record is shown, and in
  // an entry when a command puts a record into the box being typed in.
  void longTextsShowFromTheirStart_data() {
    // Keys, and "save" and "load", the two commands of the file menu.
    QTest::addColumn<QString>("steps");
    QTest::newRow("stored") << "F8";
    QTest::newRow("shown again") << "F8 F1 F4";
    QTest::newRow("the same text shown again") << "F8 F7 F4";
    QTest::newRow("shown while editing") << "F8 F7 F2 F3";
    QTest::newRow("shown while adding") << "F8 F5 F4";
    QTest::newRow("after a load") << "F8 save load F4";
  }

  void longTextsShowFromTheirStart() {
    QFETCH(QString, steps);
    const QString species = QStringLiteral(
        "Амурский тигр (Panthera tigris altaica, подвид), самец из Приморского края, Россия");
    Run("F5");
    TypeInto("Edit2", species);
    QLineEdit* box = Box("Edit2");
    QVERIFY(CursorLeft(box) > box->width() / 2);  // typing leaves the end in view
    for (const QString& step : steps.split(QLatin1Char(' '))) {
      if (step == QLatin1String("save")) {
        Trigger("N13");
      } else if (step == QLatin1String("load")) {
        Trigger("N12");
      } else {
        Run(step);
      }
    }
    QCOMPARE(box->text(), species);
    QCOMPARE(box->cursorPosition(), 0);
    const int left = CursorLeft(box);
    QVERIFY2(left < box->width() / 4, qPrintable(QString::number(left)));
  }

  void deleteInTheMiddle() {
    Run("F3");
    AnswerDialogs(QStringLiteral("OK"));
    Run("F6");
    QCOMPARE(dialog_texts_, QStringList{"Вы уверены что хотите удалить текущую запись?"});
    QCOMPARE(Form1->Table.Count, 6);
    QCOMPARE(Card(), (QStringList{"2", "Жираф", "Петя", "5", "756", "6"}));
    QCOMPARE(Form1->StatusText(), kDeleting);
  }

  void deleteAnsweredCancelOrEsc() {
    for (const char* keys : {"F6:cancel", "F6:esc"}) {
      const CaseName named(QString::fromLatin1(keys));
      Run(QStringLiteral("F3 ") + QLatin1String(keys));
      QCOMPARE(Form1->Table.Count, 7);
      QCOMPARE(Card(), (QStringList{"2", "Бигимот", "Бим", "8", "956", "7"}));
      QCOMPARE(Form1->StatusText(), kDeleting);
      Run("F1");
    }
  }

  void confirmationDialogLooks() {
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString default_button;
    AnswerDialogs(QStringLiteral("Cancel"), [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      title = box->windowTitle();
      icon = box->icon();
      default_button = box->defaultButton()->text();
    });
    Run("F6");
    QCOMPARE(title, QStringLiteral("Confirm"));
    QCOMPARE(icon, QMessageBox::Question);
    QCOMPARE(default_button, QStringLiteral("OK"));
  }

  void deleteTheLastRecord() {
    Run("F4 F6:ok");
    QCOMPARE(Card(), (QStringList{"-1", "", "", "0", "0", "6"}));
    // Nothing there to delete: no question, nothing removed.
    Run("F6");
    QVERIFY(dialog_texts_.size() == 1);
    QCOMPARE(Form1->Table.Count, 6);
    QCOMPARE(Form1->StatusText(), kDeleting);
    // Nothing there to overwrite either: the edit is refused and kept.
    AnswerDialogs(QStringLiteral("OK"));
    Run("F7");
    TypeInto("Edit2", QStringLiteral("Лев"));
    Run("F8");
    QCOMPARE(dialog_texts_.size(), 2);
    QVERIFY(dialog_texts_.last().contains(QStringLiteral("Нет текущей записи")));
    QCOMPARE(Enabling(), QString::fromLatin1(kEntryEnabling));
    QCOMPARE(Form1->Table.Count, 6);
    Run("F9 F4 F3");
    QCOMPARE(Box("Edit2")->text(), QStringLiteral("Кошка"));
    Run("F6:ok");
    QCOMPARE(Card(), (QStringList{"1", "Бигимот", "Бим", "8", "956", "5"}));
  }

  void freedSlotWrapsAroundBothWays() {
    Run("F4 F6:ok F3");
    QCOMPARE(Box("Edit2")->text(), QStringLiteral("Кошка"));
    Run("F4 F6:ok F2");
    QCOMPARE(Box("Edit1")->text(), QStringLiteral("5"));
  }

  void emptyRegister() {
    for (int i = 0; i < 7; ++i) Run("F6:ok");
    QCOMPARE(Form1->Table.Count, 0);
    QCOMPARE(Card(), (QStringList{"", "", "", "", "", "0"}));
    for (const char* keys : {"F1", "F2", "F3", "F4", "F6", "F9"}) {
      const CaseName named(QString::fromLatin1(keys));
      Run(keys);
      QCOMPARE(Card(), (QStringList{"", "", "", "", "", "0"}));
    }
    QCOMPARE(dialog_texts_.size(), 7);
    AnswerDialogs(QStringLiteral("OK"));
    Run("F7 F8");
    QCOMPARE(dialog_texts_.size(), 8);
    QCOMPARE(Form1->Table.Count, 0);
    Run("F5");
    QCOMPARE(Box("Edit1")->text(), QStringLiteral("1"));
    TypeInto("Edit2", QStringLiteral("Лев"));
    Run("F8 F1");
    QCOMPARE(Form1->Table.Count, 1);
    QCOMPARE(Card(), (QStringList{"1", "Лев", "", "0", "0", "1"}));
  }

  void fullRegisterKeepsTheEntry() {
    for (int i = 0; i < 43; ++i) Run("F5 F8");
    QCOMPARE(Form1->Table.Count, MaxRecords);
    Run("F5");
    QCOMPARE(Box("Edit1")->text(), QStringLiteral("51"));
    TypeInto("Edit2", QStringLiteral("Лев"));
    AnswerDialogs(QStringLiteral("OK"));
    Run("F8");
    QCOMPARE(dialog_texts_.size(), 1);
    QVERIFY(dialog_texts_[0].contains(QStringLiteral("50")));
    QCOMPARE(Form1->Table.Count, MaxRecords);
    QCOMPARE(Enabling(), QString::fromLatin1(kEntryEnabling));
    QCOMPARE(Form1->StatusText(), kAdding);
    QCOMPARE(Box("Edit2")->text(), QStringLiteral("Лев"));
    QCOMPARE(Box("Edit4")->text(), QStringLiteral("50"));
    // Once a record is deleted there is room again.
    Run("F9 F6:ok F5");
    QCOMPARE(Form1->Table.Count, 49);
    TypeInto("Edit2", QStringLiteral("Лев"));
    Run("F8");
    QCOMPARE(Form1->Table.Count, MaxRecords);
    QCOMPARE(Text(Slot(49).Species), QStringLiteral("Лев"));
  }

  // ---- Data file ----

  void saveThenLoad() {
    Trigger("N13");
    QVERIFY(dialog_texts_.isEmpty());
    QFile file(DataFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("7\r\n1\r\n\xCA\xEE\xF8\xEA\xE0\r\n"));
    QCOMPARE(Form1->StatusText(), kAdding);  // saving changes nothing on the card

    Run("F3 F3 F6:ok F4");
    QCOMPARE(Form1->Table.Count, 6);
    Trigger("N12");
    QCOMPARE(Form1->Table.Count, 7);
    QCOMPARE(Form1->Table.Current, 0);
    QCOMPARE(Card(), (QStringList{"1", "Кошка", "Сима", "5", "4.2", "7"}));
    QCOMPARE(Form1->StatusText(), kViewing);
    VerifySlot(2, 3, "Жираф", "Петя", 5, 756);
  }

  void loadingAnEmptyRegister() {
    PutDataFile("0\r\n");
    Trigger("N12");
    QCOMPARE(Form1->Table.Count, 0);
    QCOMPARE(Card(), (QStringList{"", "", "", "", "", "0"}));
  }

  // A register that a text editor saved as UTF-8 shows the same letters.
  void loadingAFileSavedAsUtf8() {
    PutDataFile(QStringLiteral("1\n3\nБелый медведь\nЁжик «Умка»\n4\n410.5\n").toUtf8());
    Trigger("N12");
    QCOMPARE(Form1->Table.Count, 1);
    QCOMPARE(Card(), (QStringList{"3", "Белый медведь", "Ёжик «Умка»", "4", "410.5", "1"}));
  }

  void loadingWithoutAFileChangesNothing() {
    Run("F3 F5");
    AnswerDialogs(QStringLiteral("OK"));
    Trigger("N12");
    QCOMPARE(dialog_texts_.size(), 1);
    QCOMPARE(dialog_texts_[0],
             QStringLiteral("Ошибка открытия файла \"dannie.txt\": файл не найден."));
    QCOMPARE(dialog_icons_, QList{QMessageBox::Critical});
    QCOMPARE(Form1->Table.Count, 7);
    QCOMPARE(Form1->Table.Current, 1);
    QCOMPARE(Card(), (QStringList{"8", "", "", "", "", "7"}));
    QCOMPARE(Form1->StatusText(), kAdding);
  }

  // After add or edit the keyboard goes to the species box, whichever
  // control had the focus before; Tab then walks the editable boxes.
  void typingStartsInTheSpeciesBox_data() {
    QTest::addColumn<QString>("focused");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("species");
    QTest::newRow("add from a button") << "Button1"
                                       << "F5"
                                       << "ab";
    QTest::newRow("add from the search button") << "Button10"
                                                << "F5"
                                                << "ab";
    QTest::newRow("edit keeps the species") << "Button7"
                                            << "F7" << Text("\xCA\xEE\xF8\xEA\xE0") + "ab";
  }

  void typingStartsInTheSpeciesBox() {
    QFETCH(QString, focused);
    QFETCH(QString, keys);
    QFETCH(QString, species);
    Control<QWidget>(focused.toLatin1().constData())->setFocus();
    Run(keys);
    Type(QApplication::focusWidget(), QStringLiteral("ab"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    Type(QApplication::focusWidget(), QStringLiteral("cd"));
    QCOMPARE(Box("Edit2")->text(), species);
    QVERIFY(Box("Edit3")->text().endsWith(QStringLiteral("cd")));
  }

  void failedSaveIsReported() {
    QVERIFY(QDir(folder_->Path()).mkdir(QStringLiteral("dannie.txt")));
    AnswerDialogs(QStringLiteral("OK"));
    Trigger("N13");
    QCOMPARE(dialog_texts_.size(), 1);
    QCOMPARE(dialog_texts_[0], QStringLiteral("Ошибка записи файла \"dannie.txt\": это папка, а не "
                                              "файл. Прежний файл не изменён."));
    QVERIFY(QFileInfo(DataFilePath()).isDir());
    QCOMPARE(QDir(folder_->Path()).entryList(QDir::Files), QStringList{});  // no temporary left
    QCOMPARE(Form1->Table.Count, 7);
  }

  // Each reason a file command can fail, as the window words it: a system
  // call of the save fails, then the open of the load, with one error.
  void failedFileCommandsNameTheReason_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");
    QTest::newRow("file not found") << "openat" << ENOENT << "файл не найден";
    QTest::newRow("access refused") << "openat" << EACCES << "нет доступа";
    QTest::newRow("not permitted") << "openat" << EPERM << "нет доступа";
    QTest::newRow("folder") << "openat" << EISDIR << "это папка, а не файл";
    QTest::newRow("no regular file") << "openat" << EINVAL << "это не обычный файл";
    QTest::newRow("disk full") << "write" << ENOSPC << "на диске нет места";
#ifdef EDQUOT  // not on Windows
    QTest::newRow("quota used up") << "write" << EDQUOT << "на диске нет места";
#endif
    QTest::newRow("read-only disk") << "renameat" << EROFS << "диск доступен только для чтения";
    QTest::newRow("input/output error") << "fsync" << EIO << "ошибка ввода-вывода";
    QTest::newRow("out of memory") << "write" << ENOMEM << "недостаточно памяти";
    QTest::newRow("link loop") << "openat" << ELOOP << "слишком много символических ссылок";
    QTest::newRow("another disk") << "renameat" << EXDEV << "файл нельзя перенести на другой диск";
    // Anything else by its number, never in the system's words alone.
    QTest::newRow("other") << "renameat" << ENOTRECOVERABLE
                           << QStringLiteral("системная ошибка № %1").arg(ENOTRECOVERABLE);
  }

  void failedFileCommandsNameTheReason() {
    if (!system_call_faults::Available()) QSKIP("no faults can be planted in this system's calls");
    QFETCH(QString, call);
    QFETCH(int, error);
    QFETCH(QString, reason);
    const system_call_faults::Planted planted;
    system_call_faults::FailEvery(call.toStdString(), error);
    AnswerDialogs(QStringLiteral("OK"));
    Trigger("N13");
    system_call_faults::FailEvery("open", error);
    AnswerDialogs(QStringLiteral("OK"));
    Trigger("N12");
    QCOMPARE(dialog_texts_,
             (QStringList{
                 QStringLiteral("Ошибка записи файла \"dannie.txt\": %1. Прежний файл не изменён.")
                     .arg(reason),
                 QStringLiteral("Ошибка открытия файла \"dannie.txt\": %1.").arg(reason)}));
    QCOMPARE(Form1->Table.Count, 7);
  }

  // A number typed with "." or "," is the same number in every region; the
  // card then shows it with the region's separator and the data file with ".".
  void numbersTypedWithEitherPoint_data() {
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("saved");
    const QLocale c = QLocale::c();
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const QLocale german(QLocale::German, QLocale::Germany);
    QTest::newRow("comma, C") << c << "Edit13"
                              << "410,5" << 410.5 << "410.5" << QByteArray("410.500000");
    QTest::newRow("point, C") << c << "Edit13"
                              << "410.5" << 410.5 << "410.5" << QByteArray("410.500000");
    QTest::newRow("comma, English") << english << "Edit13"
                                    << "4,2" << 4.2 << "4.2" << QByteArray("4.200000");
    QTest::newRow("comma, Russian") << russian << "Edit13"
                                    << "4,2" << 4.2 << "4,2" << QByteArray("4.200000");
    QTest::newRow("point, Russian") << russian << "Edit13"
                                    << "0.25" << 0.25 << "0,25" << QByteArray("0.250000");
    QTest::newRow("point, German") << german << "Edit13"
                                   << "190.5" << 190.5 << "190,5" << QByteArray("190.500000");
    QTest::newRow("grouped thousands, C") << c << "Edit13"
                                          << "1 000,5" << 1.0 << "1" << QByteArray("1.000000");
    QTest::newRow("age with a comma, C") << c << "Edit12"
                                         << "7,9" << 7.0 << "7" << QByteArray("7");
    QTest::newRow("age with a point, Russian") << russian << "Edit12"
                                               << "12.5" << 12.0 << "12" << QByteArray("12");
  }

  void numbersTypedWithEitherPoint() {
    QFETCH(QLocale, locale);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(double, stored);
    QFETCH(QString, shown);
    QFETCH(QByteArray, saved);
    QLocale::setDefault(locale);
    ShowWindows();
    Run("F5");
    TypeInto(qPrintable(box), typed);
    Run("F8 F4");
    const bool weight = box == QLatin1String("Edit13");
    QCOMPARE(weight ? Slot(7).Weight : double(Slot(7).Age), stored);
    QCOMPARE(Box(qPrintable(box))->text(), shown);

    Trigger("N13");
    QFile file(DataFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    const qsizetype line = 1 + 7 * 5 + (weight ? 4 : 3);  // the count, 7 records, then the new one
    QCOMPARE(lines.value(line), saved + "\r");
  }

  // In a region that writes "4,2", an untouched weight keeps its value.
  void commaSeparatorRoundTrip() {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ShowWindows();
    QCOMPARE(Box("Edit13")->text(), QStringLiteral("4,2"));
    Run("F7 F8");
    QCOMPARE(Slot(0).Weight, 4.2);
    Run("F5");
    TypeInto("Edit13", QStringLiteral("190,5"));
    Run("F8");
    QCOMPARE(Slot(7).Weight, 190.5);
    Run("F5");
    TypeInto("Edit13", QStringLiteral("0.25"));
    Run("F8 F4");
    QCOMPARE(Slot(8).Weight, 0.25);
    QCOMPARE(Box("Edit13")->text(), QStringLiteral("0,25"));
  }

  // ---- Texts the data file cannot hold ----

  // A letter typed as a base letter and a combining mark is stored as the
  // one letter; a character Windows-1251 lacks is named, nothing is stored
  // and the entry stays open with the typed texts, as for a full register.
  void acceptStoresOnlyWhatTheFileCanHold_data() {
    QTest::addColumn<QString>("species");
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QByteArray>("stored");  // the species in Windows-1251; empty: refused
    QTest::addColumn<QString>("named");
    QTest::newRow("decomposed й") << QStringLiteral("Чаи\u0306ка") << QStringLiteral("Чук")
                                  << QByteArray("\xD7\xE0\xE9\xEA\xE0") << QString();
    QTest::newRow("decomposed Ё") << QStringLiteral("Е\u0308ж") << QStringLiteral("Чук")
                                  << QByteArray("\xA8\xE6") << QString();
    QTest::newRow("Chinese")
        << QStringLiteral("大熊猫") << QStringLiteral("Бао") << QByteArray()
        << QStringLiteral("«大» (Вид животного), «熊» (Вид животного), «猫» (Вид животного)");
    QTest::newRow("Latin accent") << QStringLiteral("Кот") << QStringLiteral("Café") << QByteArray()
                                  << QStringLiteral("«é» (Кличка)");
    QTest::newRow("a stress mark")
        << QStringLiteral("Бегемо\u0301т") << QStringLiteral("Бим") << QByteArray()
        << QStringLiteral("«\u25CC\u0301» (Вид животного)");
    QTest::newRow("in both boxes") << QStringLiteral("Café") << QStringLiteral("Renée")
                                   << QByteArray() << QStringLiteral("«é» (Вид животного, Кличка)");
    QTest::newRow("a zero-width space")
        << QStringLiteral("Кот") << QStringLiteral("Бим\u200B") << QByteArray()
        << QStringLiteral("невидимый знак U+200B (Кличка)");
    QTest::newRow("a byte order mark in both boxes")
        << QStringLiteral("\uFEFFКот") << QStringLiteral("\uFEFFБим") << QByteArray()
        << QStringLiteral("невидимый знак U+FEFF (Вид животного, Кличка)");
  }

  void acceptStoresOnlyWhatTheFileCanHold() {
    QFETCH(QString, species);
    QFETCH(QString, nickname);
    QFETCH(QByteArray, stored);
    QFETCH(QString, named);
    Run("F5");
    TypeInto("Edit2", species);
    TypeInto("Edit3", nickname);
    if (stored.isEmpty()) AnswerDialogs(QStringLiteral("OK"));
    Run("F8");
    if (!stored.isEmpty()) {
      QVERIFY(dialog_texts_.isEmpty());
      QCOMPARE(Form1->Table.Count, 8);
      QCOMPARE(QByteArray(Slot(7).Species), stored);
      return;
    }
    QCOMPARE(dialog_texts_.size(), 1);
    QCOMPARE(dialog_texts_[0],
             QStringLiteral("В тексте есть знаки, которых нет в кодировке Windows-1251: %1. "
                            "Запись не сохранена: исправьте текст или отмените изменения.")
                 .arg(named));
    QCOMPARE(Form1->Table.Count, 7);
    QCOMPARE(Enabling(), QString::fromLatin1(kEntryEnabling));
    QCOMPARE(Form1->StatusText(), kAdding);
    QCOMPARE(Box("Edit2")->text(), species);
    QCOMPARE(Box("Edit3")->text(), nickname);
  }

  // A UTF-8 file with characters Windows-1251 lacks loads, with "?" in
  // their place, and one message after the load names them.
  void loadingAUtf8FileWithMissingCharacters() {
    PutDataFile(QStringLiteral("1\n3\nПанда\n大熊猫 Café\n4\n80\n").toUtf8());
    AnswerDialogs(QStringLiteral("OK"));
    Trigger("N12");
    QCOMPARE(Form1->Table.Count, 1);
    QCOMPARE(Card(), (QStringList{"3", "Панда", "??? Caf?", "4", "80", "1"}));
    QCOMPARE(dialog_texts_,
             QStringList{QStringLiteral(
                 "В файле \"dannie.txt\" есть знаки, которых нет в кодировке Windows-1251: "
                 "«大», «熊», «猫», «é». В записях они заменены знаком «?».")});
  }

  // A damaged UTF-8 file still loads, as far as it can be read, and one
  // message after the load tells all that was wrong with it.
  void loadingADamagedFileTellsWhatWasWrongOnce() {
    QByteArray file = QStringLiteral("4\r\n1\r\nКошка\r\nСима").toUtf8();
    file += "\xB9\r\n5\r\n4.2\r\n2\r\n";
    file += QStringLiteral("大熊猫\r\nБим\r\n8\r\n12").toUtf8();
    PutDataFile(file);
    AnswerDialogs(QStringLiteral("OK"));
    Trigger("N12");
    QCOMPARE(Form1->Table.Count, 4);
    QCOMPARE(Card(), (QStringList{"1", "Кошка", "Сима?", "5", "4.2", "4"}));
    VerifySlot(1, 2, "???", "Бим", 8, 12);
    QCOMPARE(dialog_texts_.size(), 1);
    // The load succeeded: the notice warns, it reports no error.
    QCOMPARE(dialog_icons_, QList{QMessageBox::Warning});
    QCOMPARE(dialog_texts_[0],
             QStringLiteral(
                 "Файл \"dannie.txt\" повреждён: в первой строке число записей 4, а в файле их "
                 "только 2; файл обрывается на строке 11, в записи 2. Записи загружены в том виде, "
                 "в каком их удалось прочитать; проверьте их, прежде чем сохранять.\n\n"
                 "В файле \"dannie.txt\" 1 байт не читается как текст UTF-8 (строка 4). В записях "
                 "он заменён знаком «?».\n\n"
                 "В файле \"dannie.txt\" есть знаки, которых нет в кодировке Windows-1251: «大», "
                 "«熊», «猫». В записях они заменены знаком «?»."));
  }

  // Windows Notepad saves "Unicode" as UTF-16 with a byte order mark.
  void loadingAFileSavedAsUtf16() {
    const QString text = QStringLiteral("1\r\n3\r\nБелый медведь\r\nУмка\r\n4\r\n410.500000\r\n");
    QByteArray file("\xFF\xFE");
    for (const QChar c : text) {
      file += static_cast<char>(c.unicode() & 0xFF);
      file += static_cast<char>(c.unicode() >> 8);
    }
    PutDataFile(file);
    Trigger("N12");
    QVERIFY(dialog_texts_.isEmpty());
    QCOMPARE(Card(), (QStringList{"3", "Белый медведь", "Умка", "4", "410.5", "1"}));
  }

  // A file that does not start with a number holds no register: the load
  // changes nothing and says so, as for a file that cannot be opened.
  void loadingAFileWithoutARegisterChangesNothing() {
    const QList<QPair<QString, QByteArray>> files = {
        {QStringLiteral("an empty file"), QByteArray()},
        {QStringLiteral("a thousand zero bytes"), QByteArray(1000, '\0')},
        {QStringLiteral("words, no number"), QByteArray("Кошка Сима Бигимот Бим Жираф Петя")}};
    for (const auto& [name, contents] : files) {
      const CaseName named(name);
      PutDataFile(contents);
      Run("F1 F3");
      const QStringList card = Card();
      AnswerDialogs(QStringLiteral("OK"));
      Trigger("N12");
      QCOMPARE(dialog_texts_.size(), 1);
      QCOMPARE(dialog_texts_.takeFirst(),
               QStringLiteral("Ошибка открытия файла \"dannie.txt\": в файле нет данных реестра."));
      QCOMPARE(Form1->Table.Count, 7);
      QCOMPARE(Form1->Table.Current, 1);
      QCOMPARE(Card(), card);
      VerifySlot(0, 1, "Кошка", "Сима", 5, 4.2);
    }
  }
};

int main(int argc, char** argv) {
  platform::Application app(argc, argv);
  CardWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "main_test.moc"
