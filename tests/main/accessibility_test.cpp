// What a keeper who cannot use the mouse, or cannot see the screen, meets
// in every window and question: each control a screen reader can land on
// has a name, or a label that names it; Tab goes through the controls in
// reading order and comes back round; every menu command can be reached
// from the keyboard.
#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <algorithm>

#include "Unit2/Unit2.h"
#include "answer_file_dialog.h"
#include "card_driver.h"
#include "case_name.h"
#include "list/list_window.h"
#include "platform/program_style.h"
#include "working_folder.h"

namespace {

// The controls of `window` a screen reader or the keyboard can land on:
// shown and taking the focus by Tab, whether enabled now or not. A line
// that passes its focus on (the chooser's text line) is still a control of
// its own to a screen reader.
QList<QWidget*> Controls(QWidget* window) {
  QList<QWidget*> controls;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    if (widget->window() == window && widget->isVisibleTo(window) &&
        (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus)
      controls << widget;
  }
  return controls;
}

// A control as a failure names it: by its object name, else its text.
QString Named(const QWidget* widget) {
  if (widget == nullptr) return QStringLiteral("nothing");
  if (!widget->objectName().isEmpty()) return widget->objectName();
  if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  return QString::fromLatin1(widget->metaObject()->className());
}

QStringList Names(const QList<QWidget*>& widgets) {
  QStringList names;
  for (const QWidget* widget : widgets) names << Named(widget);
  return names;
}

// What a screen reader calls a control: its accessible name, else the name
// of a label that labels it. Qt names a control that nothing names after
// the group box it stands in, and gives the group box as its label: that
// names the group, not the control, and counts as no name.
QString SpokenName(QWidget* widget) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
  if (accessible == nullptr) return {};
  QString name = accessible->text(QAccessible::Name).trimmed();
  auto* group = qobject_cast<QGroupBox*>(widget->parentWidget());
  if (group != nullptr && widget->accessibleName().isEmpty() && name == group->title())
    name.clear();
  for (const auto& [label, relation] : accessible->relations(QAccessible::Label)) {
    if (!name.isEmpty()) break;
    if (group == nullptr || label->object() != group)
      name = label->text(QAccessible::Name).trimmed();
  }
  return name;
}

QStringList Unnamed(QWidget* window) {
  QStringList unnamed;
  for (QWidget* control : Controls(window)) {
    if (SpokenName(control).isEmpty()) unnamed << Named(control);
  }
  return unnamed;
}

// The controls Tab stops at, in reading order: line by line from the top,
// each line from the left; a control starts a new line when it lies below
// the middle of the line's first.
QList<QWidget*> ReadingOrder(QWidget* window) {
  QList<QWidget*> controls;
  for (QWidget* control : Controls(window)) {
    if (control->isEnabled() && control->focusProxy() == nullptr) controls << control;
  }
  const auto top_left = [window](const QWidget* w) { return w->mapTo(window, QPoint(0, 0)); };
  std::sort(controls.begin(), controls.end(),
            [&](const QWidget* a, const QWidget* b) { return top_left(a).y() < top_left(b).y(); });
  QList<QList<QWidget*>> lines;
  int line_middle = 0;
  for (QWidget* control : controls) {
    if (lines.isEmpty() || top_left(control).y() > line_middle) {
      lines.append(QList<QWidget*>());
      line_middle = top_left(control).y() + control->height() / 2;
    }
    lines.last() << control;
  }
  QList<QWidget*> order;
  for (QList<QWidget*>& line : lines) {
    std::sort(line.begin(), line.end(), [&](const QWidget* a, const QWidget* b) {
      return top_left(a).x() < top_left(b).x();
    });
    order << line;
  }
  return order;
}

// Where Tab goes from the first control in reading order until it is back
// there; "no way back" after more steps than there are controls.
QStringList TabWalk(QWidget* window, const QList<QWidget*>& order) {
  if (order.isEmpty()) return {};
  if (!QTest::qWaitForWindowActive(window)) return {QStringLiteral("the window is not active")};
  QWidget* first = order.first();
  first->setFocus(Qt::TabFocusReason);
  if (!QTest::qWaitFor([first] { return QApplication::focusWidget() == first; }))
    return {QStringLiteral("the first control takes no focus; it is with"),
            Named(QApplication::focusWidget())};
  QStringList walked{Named(QApplication::focusWidget())};
  for (qsizetype step = 0; step <= order.size(); ++step) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    if (QApplication::focusWidget() == first) return walked;
    walked << Named(QApplication::focusWidget());
  }
  return walked << QStringLiteral("no way back");
}

// What the checks found in one window.
struct Findings {
  QString title;
  QStringList unnamed;
  QStringList reading_order;
  QStringList tab_walk;
};

Findings Look(QWidget* window) {
  const QList<QWidget*> order = ReadingOrder(window);
  return {window->windowTitle(), Unnamed(window), Names(order), TabWalk(window, order)};
}

void Verify(const Findings& found) {
  QVERIFY2(!found.title.isEmpty(), "a window without a title");
  QCOMPARE(found.unnamed, QStringList());
  QVERIFY2(!found.reading_order.isEmpty(), "nothing takes the focus");
  QCOMPARE(found.tab_walk, found.reading_order);
}

// The controls of `window` with these object names, in this order.
QList<QWidget*> ControlsNamed(QWidget* window, const QStringList& names) {
  QList<QWidget*> controls;
  for (const QString& name : names) controls << window->findChild<QWidget*>(name);
  return controls;
}

ListWindow* TheListWindow() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (auto* list = qobject_cast<ListWindow*>(window)) return list;
  }
  return nullptr;
}

}  // namespace

class AccessibilityTest : public QObject {
  Q_OBJECT

 private:
  CardDriver driver_;

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
#ifndef Q_OS_WIN
    // The program's own style, as the program sets it (Windows' own style
    // takes the keyboard to the menu bar by itself).
    QApplication::setStyle(new platform::ProgramStyle);
#endif
  }

  void init() {
    QLocale::setDefault(QLocale::c());
    QVERIFY(driver_.Start());
  }

  void cleanup() {
    driver_.Stop();
  }

  // Each window as the keeper meets it.
  void windowsAreNamedAndTabReadsThemInOrder_data() {
    QTest::addColumn<QString>("keys");
    // Where Tab goes when that is not reading order; empty: reading order.
    QTest::addColumn<QStringList>("tab_order");
    QTest::newRow("card, viewing") << "" << QStringList();
    QTest::newRow("card, adding") << "F5" << QStringList();
    QTest::newRow("card, editing") << "F7" << QStringList();
    // The search window keeps its own order: the chooser, the two buttons
    // under it, then the value beside the chooser, then the list.
    QTest::newRow("search window")
        << "F10" << QStringList{"ComboBox1", "Button1", "Button2", "Edit1", "Memo1"};
    QTest::newRow("list window") << "F11" << QStringList();
  }

  void windowsAreNamedAndTabReadsThemInOrder() {
    QFETCH(QString, keys);
    QFETCH(QStringList, tab_order);
    Keys(keys);
    QWidget* window = Form1;
    if (keys == QLatin1String("F10")) window = Form2;
    if (keys == QLatin1String("F11")) window = TheListWindow();
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowActive(window));
    Findings found = Look(window);
    if (!tab_order.isEmpty()) {
      // Every control Tab stops at, and no other, whatever the order.
      QStringList sorted_order = tab_order;
      QStringList sorted_reading = found.reading_order;
      sorted_order.sort();
      sorted_reading.sort();
      QCOMPARE(sorted_reading, sorted_order);
      found.reading_order = tab_order;
      found.tab_walk = TabWalk(window, ControlsNamed(window, tab_order));
    }
    Verify(found);
  }

  // Each kind of question: its buttons named and read by Tab in order.
  void questionsAreNamedAndTabReadsThemInOrder_data() {
    QTest::addColumn<QString>("question");
    QTest::newRow("delete") << "delete";
    QTest::newRow("import") << "import";
    QTest::newRow("warning") << "warning";
  }

  void questionsAreNamedAndTabReadsThemInOrder() {
    QFETCH(QString, question);
    const WorkingFolder folder;
    Findings found;
    driver_.Answer(QString(), [&found](QMessageBox* box) { found = Look(box); });
    if (question == QLatin1String("delete")) {
      Keys("F6");
    } else {
      const QString csv = folder.FilePath(QStringLiteral("Список животных.csv"));
      folder.Put(QStringLiteral("Список животных.csv"),
                 question == QLatin1String("import")
                     ? "Порядковый №;Вид животного;Кличка;Возраст;Вес, кг\r\n1;Лев;Арчи;4;190\r\n"
                     : "Кличка\r\nАрчи\r\n");
      AnswerFileDialog(driver_.AnswerContext(), csv);
      Trigger("CsvImportItem");
    }
    QCOMPARE(driver_.Questions().size(), 1);
    Verify(found);
  }

  // Every command of a window that is on (one that is off is off for the
  // mouse too) is a key of its own or an item of its menu bar, which Alt,
  // then the arrow keys reach.
  void everyCommandCanBeReachedByKeyboard_data() {
    QTest::addColumn<bool>("list_window");
    QTest::newRow("card window") << false;
    QTest::newRow("list window") << true;
  }

  void everyCommandCanBeReachedByKeyboard() {
    QFETCH(bool, list_window);
    QWidget* window = Form1;
    if (list_window) {
      Keys("F11");
      window = TheListWindow();
    }
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto* bar = window->findChild<QMenuBar*>();
    QVERIFY(bar != nullptr);
    QList<QAction*> reached;
    const QList<QAction*> heads = bar->actions();
    for (qsizetype head = 0; head < heads.size(); ++head) {
      QMenu* menu = heads[head]->menu();
      const QList<QAction*> items = menu != nullptr ? menu->actions() : QList<QAction*>{nullptr};
      for (QAction* item : items) {
        if (item != nullptr && (item->isSeparator() || !item->isEnabled())) continue;
        const CaseName named(heads[head]->text() + QStringLiteral(" / ") +
                             (item != nullptr ? item->text() : QString()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Alt);
        QCOMPARE(bar->activeAction(), heads.first());
        for (qsizetype step = 0; step < head; ++step) QTest::keyClick(bar, Qt::Key_Right);
        QCOMPARE(bar->activeAction(), heads[head]);
        if (item != nullptr) {
          QTest::keyClick(bar, Qt::Key_Down);
          QTRY_VERIFY(menu->isVisible());
          for (qsizetype step = 0; step < items.size() && menu->activeAction() != item; ++step)
            QTest::keyClick(menu, Qt::Key_Down);
          QCOMPARE(menu->activeAction(), item);
          QTest::keyClick(menu, Qt::Key_Escape);
          QTRY_VERIFY(!menu->isVisible());
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(bar->activeAction(), nullptr);
        QVERIFY(QTest::qWaitForWindowActive(window));
        reached << (item != nullptr ? item : heads[head]);
      }
    }
    QStringList unreachable;
    for (QAction* command : window->findChildren<QAction*>()) {
      if (command->isSeparator() || !command->isEnabled() || command->menu() != nullptr ||
          reached.contains(command) || !command->shortcut().isEmpty())
        continue;
      unreachable << command->objectName() + QLatin1Char(' ') + command->text();
    }
    QCOMPARE(unreachable, QStringList());
  }
};

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
