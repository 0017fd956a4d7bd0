// A screen reader names the search window's chooser, value box and result
// list, as it names the card's boxes; the look stays as it was.
#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

#include "Unit2/Unit2.h"

class SearchWindowNamesTest : public QObject {
  Q_OBJECT

 private slots:
  void controlsHaveNames_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("name");
    QTest::newRow("column chooser") << "ComboBox1"
                                    << "в столбце";
    QTest::newRow("value box") << "Edit1"
                               << "содержащее значение";
    QTest::newRow("result list") << "Memo1"
                                 << "Найденные записи";
  }

  void controlsHaveNames() {
    QFETCH(QString, control);
    QFETCH(QString, name);
    ZooTable table;
    table.LoadInitialRecords();
    TForm2 window(table);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* widget = window.findChild<QWidget*>(control);
    QVERIFY(widget != nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible != nullptr);
    // Qt gives a combo box's value as its name on Linux, where a screen
    // reader takes the name from the label that labels the control; on
    // Windows the name itself is read.
    QStringList names{accessible->text(QAccessible::Name)};
    for (const auto& [other, relation] : accessible->relations(QAccessible::Label))
      names << other->text(QAccessible::Name);
    QVERIFY2(names.contains(name), qPrintable(names.join(QStringLiteral(" | "))));
    if (control != QLatin1String("ComboBox1") || QSysInfo::kernelType() == QLatin1String("winnt"))
      QCOMPARE(accessible->text(QAccessible::Name), name);
  }
};

QTEST_MAIN(SearchWindowNamesTest)
#include "search_window_names_test.moc"
