// The card window driven as a user drives it: function keys sent to the
// focused widget, button clicks, typing, and answers to its dialogs.
#include "main/main.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>

#include "Unit2/Unit2.h"
#include "answer_message_box.h"
#include "platform/platform.h"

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
  std::unique_ptr<TForm1> card_;
  std::unique_ptr<TForm2> search_;
  // Texts of the message boxes answered by AnswerDialogs.
  QStringList dialog_texts_;
  // Answers armed by one test die with it.
  std::unique_ptr<QObject> answer_context_;

  template <typename T>
  T* Control(const char* name) {
    T* control = Form1->findChild<T*>(QString::fromLatin1(name));
    if (control == nullptr) qFatal("no control %s", name);
    return control;
  }
  QLineEdit* Box(const char* name) { return Control<QLineEdit>(name); }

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

  // Typing, also letters that QTest has no key code for.
  static void Type(QWidget* widget, const QString& text) {
    for (QChar c : text) {
      if (c.unicode() < 0x80) {
        QTest::keyClick(widget, c.toLatin1());
      } else {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
      }
    }
  }

  // A key as a user presses it: to whatever has the keyboard focus.
  static void Press(Qt::Key key) {
    // Without a window manager nothing becomes active again when a dialog
    // closes; do what one would and give the card window back its focus.
    if (QApplication::activeWindow() == nullptr && Form1 != nullptr) {
      Form1->activateWindow();
      if (!QTest::qWaitForWindowActive(Form1)) qWarning("the card window cannot be activated");
    }
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr) target = QApplication::activeWindow();
    if (target == nullptr) target = Form1;
    QTest::keyClick(target, key);
  }

  // Answers the next message box (see AnswerMessageBox) and notes its text.
  void AnswerDialogs(const QString& answer, std::function<void()> while_open = {}) {
    AnswerMessageBox(answer_context_.get(), answer, [this, while_open](QMessageBox* box) {
      dialog_texts_ << box->text();
      if (while_open) while_open();
    });
  }

  // Runs a line of key names: "F5", "F6:ok" (delete answered OK),
  // "F6:cancel", "F6:esc".
  void Run(const QString& keys) {
    for (const QString& step : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
      const QStringList parts = step.split(QLatin1Char(':'));
      if (parts.size() > 1) {
        AnswerDialogs(parts[1] == QLatin1String("ok")       ? QStringLiteral("OK")
                      : parts[1] == QLatin1String("cancel") ? QStringLiteral("Cancel")
                                                            : QString());
      }
      bool ok = false;
      const int number = parts[0].mid(1).toInt(&ok);
      QVERIFY2(ok && number >= 1 && number <= 12, qPrintable(step));
      Press(static_cast<Qt::Key>(Qt::Key_F1 + number - 1));
    }
  }

  // Clicks a menu item.
  static void Trigger(const char* item) {
    auto* action = Form1->findChild<QAction*>(QString::fromLatin1(item));
    if (action == nullptr) qFatal("no menu item %s", item);
    action->trigger();
  }

  // Runs a test in another current directory, where the data file lives.
  class CurrentDirectory {
   public:
    explicit CurrentDirectory(const QString& path) : old_(QDir::currentPath()) {
      QDir::setCurrent(path);
    }
    ~CurrentDirectory() { QDir::setCurrent(old_); }

   private:
    QString old_;
  };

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

  void ShowWindows() {
    card_ = std::make_unique<TForm1>();
    Form1 = card_.get();
    search_ = std::make_unique<TForm2>();
    Form2 = search_.get();
    Form1->show();
    Form1->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Form1));
  }

 private slots:
  void init() {
    dialog_texts_.clear();
    answer_context_ = std::make_unique<QObject>();
    ShowWindows();
  }

  void cleanup() {
    answer_context_.reset();
    Form2 = nullptr;
    search_.reset();
    Form1 = nullptr;
    card_.reset();
    QLocale::setDefault(QLocale::c());
  }

  void startState() {
    QCOMPARE(Card(), (QStringList{"1", "Кошка", "Сима", "5", "4.2", "7"}));
    QCOMPARE(Form1->StatusText(), kAdding);
    QCOMPARE(Enabling(), QString::fromLatin1(kViewEnabling));
    QCOMPARE(Form1->Table.EntryMode, static_cast<std::int32_t>(Adding));
    QCOMPARE(Form1->windowTitle(), QStringLiteral("База Зоопарк"));
    QVERIFY(Form2 != nullptr && !Form2->isVisible());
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

    QCOMPARE(Box("Edit1")->geometry(), QRect(128, 29, 250, 22));
    QCOMPARE(Box("Edit4")->geometry(), QRect(128, 193, 250, 22));
    QCOMPARE(Control<QWidget>("Panel1")->geometry(), QRect(2, 247, 385, 45));
    QCOMPARE(Control<QWidget>("Button1")->geometry(), QRect(11, 8, 30, 25));
    QCOMPARE(Control<QWidget>("Button10")->geometry(), QRect(335, 8, 30, 25));

    // Fonts as the screen really shows them, whichever face stands in for Tahoma.
    QCOMPARE(QFontInfo(card->font()).pixelSize(), 12);
    QVERIFY(QFontInfo(card->font()).bold());
    QCOMPARE(QFontInfo(Control<QLabel>("Label2")->font()).pixelSize(), 12);
    QCOMPARE(QFontInfo(Box("Edit2")->font()).pixelSize(), 12);
    QCOMPARE(QFontInfo(Control<QWidget>("Button5")->font()).pixelSize(), 19);
    QVERIFY(QFontInfo(Control<QWidget>("Button5")->font()).bold());
    // The boxes are disabled while viewing and must stay maroon then too.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      QCOMPARE(Box("Edit2")->palette().color(group, QPalette::Text), QColor(128, 0, 0));
    }
  }

  // The forms ask for Tahoma, which Linux rarely has; whatever face stands in
  // for it must leave the labels of both windows whole. The labels were sized
  // to Tahoma's text, so the stand-in may overhang by the faint anti-aliased
  // column at the end of the last letter, but by no more.
  void labelsFitTheirText() {
    constexpr int kAntiAliasedEdge = 1;
    QList<QLabel*> labels = Control<QWidget>("GroupBox1")->findChildren<QLabel*>();
    labels += Form2->findChildren<QLabel*>();
    QCOMPARE(labels.size(), 8);
    for (QLabel* label : labels) {
      const int text_width = QFontMetrics(label->font()).horizontalAdvance(label->text());
      QVERIFY2(text_width <= label->width() + kAntiAliasedEdge, qPrintable(label->objectName()));
    }
  }

  // A screen reader announces a box by its label and a button by its hint.
  void accessibleNames() {
    const QList<QPair<const char*, const char*>> buddies = {
        {"Label2", "Edit1"},  {"Label3", "Edit2"},  {"Label4", "Edit3"},
        {"Label5", "Edit12"}, {"Label6", "Edit13"}, {"Label1", "Edit4"}};
    for (const auto& [label, box] : buddies) {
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
      auto* button = Control<QPushButton>(qPrintable(QStringLiteral("Button%1").arg(i + 1)));
      QCOMPARE(button->toolTip(), hints[i]);
      QCOMPARE(button->accessibleName(), hints[i]);
    }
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

  void menuItemsAndKeys_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("key");
    QTest::newRow("N12") << "N12"
                         << "Считать данные из файла"
                         << "";
    QTest::newRow("N13") << "N13"
                         << "Записать данные в файл"
                         << "";
    QTest::newRow("N221") << "N221"
                          << "К первой записи"
                          << "F1";
    QTest::newRow("N1") << "N1"
                        << "Назад"
                        << "F2";
    QTest::newRow("N2") << "N2"
                        << "Вперед"
                        << "F3";
    QTest::newRow("N3") << "N3"
                        << "К последней записи"
                        << "F4";
    QTest::newRow("N4") << "N4"
                        << "Добавить запись"
                        << "F5";
    QTest::newRow("N5") << "N5"
                        << "Удалить запись"
                        << "F6";
    QTest::newRow("N6") << "N6"
                        << "Редактировать запись"
                        << "F7";
    QTest::newRow("N7") << "N7"
                        << "Принять изменения"
                        << "F8";
    QTest::newRow("N8") << "N8"
                        << "Отменить изменения"
                        << "F9";
    QTest::newRow("N9") << "N9"
                        << "Поиск записей"
                        << "F10";
    QTest::newRow("N10") << "N10"
                         << "Выход"
                         << "F12";
  }

  void menuItemsAndKeys() {
    QFETCH(QString, item);
    QFETCH(QString, caption);
    QFETCH(QString, key);
    auto* action = Form1->findChild<QAction*>(item);
    QVERIFY(action != nullptr);
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->shortcut(), QKeySequence(key));
    QVERIFY(action->isEnabled());
    QVERIFY(action->isVisible());
    // "Выход" is a command on the menu bar itself.
    auto* bar = Control<QMenuBar>("MainMenu1");
    if (item == QLatin1String("N10")) QVERIFY(bar->actions().contains(action));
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

  void wrapAroundWithOneRecord() {
    Form1->Table.Count = 1;
    for (const char* keys : {"F1", "F2", "F3", "F4"}) {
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
      for (int key = Qt::Key_F1; key <= Qt::Key_F12; ++key) Press(static_cast<Qt::Key>(key));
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
    QVERIFY(!Form2->isVisible());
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

  void exitKeyEndsTheProgram() {
    Run("F5");  // in the middle of an entry: no question asked
    TypeInto("Edit2", QStringLiteral("abc"));
    QTimer::singleShot(0, this, [] { Press(Qt::Key_F12); });
    QCOMPARE(QApplication::exec(), 0);
    QCOMPARE(Form1->Table.Count, 7);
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
    QTemporaryDir dir;
    CurrentDirectory here(dir.path());
    Trigger("N13");
    QVERIFY(dialog_texts_.isEmpty());
    QFile file(dir.filePath(QStringLiteral("dannie.txt")));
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
    QTemporaryDir dir;
    CurrentDirectory here(dir.path());
    QFile file(dir.filePath(QStringLiteral("dannie.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("0\r\n");
    file.close();
    Trigger("N12");
    QCOMPARE(Form1->Table.Count, 0);
    QCOMPARE(Card(), (QStringList{"", "", "", "", "", "0"}));
  }

  // A register that a text editor saved as UTF-8 shows the same letters.
  void loadingAFileSavedAsUtf8() {
    QTemporaryDir dir;
    CurrentDirectory here(dir.path());
    QFile file(dir.filePath(QStringLiteral("dannie.txt")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("1\n3\nБелый медведь\nЁжик «Умка»\n4\n410.5\n").toUtf8());
    file.close();
    Trigger("N12");
    QCOMPARE(Form1->Table.Count, 1);
    QCOMPARE(Card(), (QStringList{"3", "Белый медведь", "Ёжик «Умка»", "4", "410.5", "1"}));
  }

  void loadingWithoutAFileChangesNothing() {
    QTemporaryDir dir;
    CurrentDirectory here(dir.path());
    Run("F3 F5");
    AnswerDialogs(QStringLiteral("OK"));
    Trigger("N12");
    QCOMPARE(dialog_texts_.size(), 1);
    QCOMPARE(dialog_texts_[0],
             QStringLiteral("Ошибка открытия файла \"dannie.txt\": файл не найден."));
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
    QTemporaryDir dir;
    CurrentDirectory here(dir.path());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("dannie.txt")));
    AnswerDialogs(QStringLiteral("OK"));
    Trigger("N13");
    QCOMPARE(dialog_texts_.size(), 1);
    QCOMPARE(dialog_texts_[0], QStringLiteral("Ошибка записи файла \"dannie.txt\": это папка, а не "
                                              "файл. Прежний файл не изменён."));
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("dannie.txt"))).isDir());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{});  // no temporary left
    QCOMPARE(Form1->Table.Count, 7);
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
};

int main(int argc, char** argv) {
  platform::Application app(argc, argv);
  CardWindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "main_test.moc"
