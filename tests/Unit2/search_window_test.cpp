// The search window, driven as a user drives it, over the card window's
// register of the seven built-in animals.
#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <cmath>
#include <limits>
#include <memory>

#include "Unit2/Unit2.h"
#include "case_name.h"
#include "main/main.h"
#include "register/conversions.h"
#include "register/search.h"
#include "typing.h"

// One Form1 serves the whole run, while init and cleanup make and delete a Form2 around each test
// and each data row. The helpers reach the controls through the global Form2, put a search in by
// the chooser, the value box and the button, and read the answer back from the text of the list.
// No test may rely on what an earlier one left in the search window or the table.
class SearchWindowTest : public QObject {
  Q_OBJECT

 private:
  // Looked up by object name at each call, since Form2 is another object in each test. A renamed
  // control gives a null pointer here, which the tests use unchecked.
  QComboBox* Chooser() { return Form2->findChild<QComboBox*>("ComboBox1"); }
  QLineEdit* Value() { return Form2->findChild<QLineEdit*>("Edit1"); }
  QPlainTextEdit* List() { return Form2->findChild<QPlainTextEdit*>("Memo1"); }
  QPushButton* SearchButton() { return Form2->findChild<QPushButton*>("Button1"); }
  QPushButton* CloseButton() { return Form2->findChild<QPushButton*>("Button2"); }

  // Splitting an empty text would give one empty line, so an empty list is answered on its own and
  // compares equal to QStringList{}.
  QStringList Lines() {
    const QString text = List()->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
  }

  // The first field of each result line: the numbers of the records listed.
  QStringList Numbers() {
    QStringList numbers;
    // The line "1  Кошка  Сима  5  4" is cut at its first double space and gives "1".
    for (const QString& line : Lines()) numbers << line.section(QStringLiteral("  "), 0, 0);
    return numbers;
  }

  // Sets the column and the value directly, without typing, and then clicks the button. A column
  // of -1 leaves the chooser with nothing picked. The window need not be shown for this.
  void Search(int column, const QString& value) {
    Chooser()->setCurrentIndex(column);
    Value()->setText(value);
    QTest::mouseClick(SearchButton(), Qt::LeftButton);
  }

  // Brings a window to the front as the user (or the card window) does.
  static bool Activate(QWidget* window) {
    // Activation is asynchronous, so this waits for it and gives false when the wait runs out.
    // Callers put it in QVERIFY, for focus and activation checks mean nothing before that.
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
  }

 private slots:
  // The C locale is the base for the tests, so that the machine's own decimal separator does not
  // decide a result.
  void initTestCase() {
    Form1 = new TForm1;
    QLocale::setDefault(QLocale::c());
  }

  // Runs before each data row too. The table is refilled in place because Form2 is built on this
  // very object: what a test later changes in Form1->Table is what the next search goes through.
  void init() {
    Form1->Table = ZooTable{};
    Form1->Table.LoadInitialRecords();
    Form2 = new TForm2(Form1->Table);
  }

  // Also runs after a failed check has left its test early. The locale is put back because
  // search() leaves its row's locale set.
  void cleanup() {
    delete Form2;
    Form2 = nullptr;
    QLocale::setDefault(QLocale::c());
  }

  // Form1 goes last, since each Form2 works on the table inside it.
  void cleanupTestCase() {
    delete Form1;
    Form1 = nullptr;
  }

  // Each row gives a column, the text of the value box, the default locale during the search and
  // the record numbers expected, in list order.
  void search_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QStringList>("numbers");
    const QLocale c = QLocale::c();
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const QStringList all{"1", "2", "3", "4", "5", "6", "7"};

    QTest::newRow("age 5") << int(kAgeColumn) << "5" << c << QStringList{"1", "3", "5"};
    // The number is read past the blank and the tab, through the zeros and up to the word, so this
    // is 5 and finds what the row above finds.
    QTest::newRow("age with spaces, zeros and a word")
        << int(kAgeColumn) << " \t005.000 лет" << c << QStringList{"1", "3", "5"};
    // Guards against cutting the value to a whole number: as 5 it would list three records.
    QTest::newRow("age 5.5") << int(kAgeColumn) << "5.5" << c << QStringList{};
    QTest::newRow("number 3") << int(kNumberColumn) << "3" << c << QStringList{"3"};
    QTest::newRow("number from a word") << int(kNumberColumn) << "abc" << c << QStringList{};
    // Record 1 is found by 4.2 but, in the next row, not by 4, although its result line shows the
    // weight as 4: the search compares the stored weight, not the shown one.
    QTest::newRow("weight 4.2") << int(kWeightColumn) << "4.2" << c << QStringList{"1"};
    QTest::newRow("weight 4") << int(kWeightColumn) << "4" << c << QStringList{};
    // This row and the next two hold that a point and a comma both work, whichever of them the
    // locale uses.
    QTest::newRow("weight 4,2 with a point")
        << int(kWeightColumn) << "4,2" << c << QStringList{"1"};
    QTest::newRow("weight 4,2 with a comma")
        << int(kWeightColumn) << "4,2" << ru << QStringList{"1"};
    QTest::newRow("weight 4.2 with a comma")
        << int(kWeightColumn) << "4.2" << ru << QStringList{"1"};
    QTest::newRow("weight 956") << int(kWeightColumn) << "956" << c << QStringList{"2"};
    QTest::newRow("weight NaN") << int(kWeightColumn) << "+NAN" << c << QStringList{};
    QTest::newRow("species small a")
        << int(kSpeciesColumn) << "а" << c << QStringList{"1", "3", "6"};
    QTest::newRow("species part of a word")
        << int(kSpeciesColumn) << "ошк" << c << QStringList{"1"};
    // The species is written "Кошка", so the small first letter finds nothing.
    QTest::newRow("species case matters") << int(kSpeciesColumn) << "кошка" << c << QStringList{};
    QTest::newRow("nickname") << int(kNicknameColumn) << "Бим" << c << QStringList{"2"};
    // An empty text is part of any text, so an empty value lists all the records in the two text
    // columns. In a number column, as the age row below shows, it is no number and lists none.
    QTest::newRow("empty species") << int(kSpeciesColumn) << "" << c << all;
    QTest::newRow("empty nickname") << int(kNicknameColumn) << "" << c << all;
    QTest::newRow("empty age") << int(kAgeColumn) << "" << c << QStringList{};
    // 28 spaces, then "12": only "1" is within the first 29 characters.
    QTest::newRow("29 characters count")
        << int(kNumberColumn) << QString(28, QLatin1Char(' ')) + "12" << c << QStringList{"1"};
    QTest::newRow("no column picked") << -1 << "" << c << QStringList{};
  }

  // The locale changes after init has built Form2, so the search must work by the locale in force
  // at the click. Comparing whole lists checks the order of the records as well.
  void search() {
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(QLocale, locale);
    QFETCH(QStringList, numbers);
    QLocale::setDefault(locale);
    Search(column, value);
    QCOMPARE(Numbers(), numbers);
  }

  void resultLineJoinsTheFieldsByTwoSpaces() {
    Search(kAgeColumn, "5");
    // The weight 4.2 appears as 4. Lines().value() gives an empty string for a line that is not
    // there, so a short list fails the comparison instead of breaking the run.
    QCOMPARE(Lines().value(0), QStringLiteral("1  Кошка  Сима  5  4"));
    // Age 5 lists records 1, 3 and 5, so the line at index 2 is record 5.
    QCOMPARE(Lines().value(2), QStringLiteral("5  Косуля  Ольчик  5  81"));
  }

  // A search must replace the list, not add to it; otherwise the second click would double the
  // lines.
  void searchingTwiceListsEachRecordOnce() {
    Search(kSpeciesColumn, "а");
    const QStringList first = Lines();
    QTest::mouseClick(SearchButton(), Qt::LeftButton);
    QCOMPARE(Lines(), first);
  }

  void searchingWithNoRecordsEmptiesTheList() {
    // Fills the list first, so that the empty list at the end is the second search's doing and not
    // the state the window began with.
    Search(kSpeciesColumn, "");
    // Only the count changes and the slots keep their data, so this also shows that the search
    // goes by Count.
    Form1->Table.Count = 0;
    QTest::mouseClick(SearchButton(), Qt::LeftButton);
    QCOMPARE(Lines(), QStringList{});
  }

  void valueLongerThan29CharactersIsCut() {
    const char* long_species = "abcdefghijklmnopqrstuvwxyzABC";  // 29 characters
    // Slots count from 0, so this is record 4. The value is the same 29 characters and more; were
    // the rest not dropped, it would be no part of the species and nothing would be found.
    CopyField(Form1->Table.Slots[3].Species, long_species);
    Search(kSpeciesColumn, QString::fromLatin1(long_species) + "this part does not count");
    QCOMPARE(Numbers(), QStringList{"4"});
  }

  // A NaN weight matches no value, and the record is still listed, with the
  // rest of the search, when another column matches.
  void nanWeightMatchesNothingAndTheSearchGoesOn() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Form1->Table.Slots[1].Weight = nan;
    // The expected text comes from the register's own conversions, so the test does not fix what a
    // NaN weight looks like in the list.
    const QString nan_weight = QString::fromStdString(IntToText(WeightToInt(nan)));

    // Here both the value and a stored weight are NaN, and they still must not match.
    Search(kWeightColumn, "+NAN");
    QCOMPARE(Lines(), QStringList{});
    Search(kWeightColumn, "4.2");
    QCOMPARE(Numbers(), QStringList{"1"});
    // An empty nickname lists all the records, which brings the one with the NaN weight into the
    // list.
    Search(kNicknameColumn, "");
    QCOMPARE(Numbers(), (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
    QCOMPARE(Lines().value(1), "2  Бигимот  Бим  8  " + nan_weight);
  }

  void chooserStartsOnTheFirstColumn() {
    QCOMPARE(Chooser()->currentIndex(), int(kNumberColumn));
    QCOMPARE(Chooser()->currentText(), QStringLiteral("Порядковый номер"));
    QCOMPARE(Chooser()->count(), 5);
    QCOMPARE(Chooser()->itemText(4), QStringLiteral("Вес"));
  }

  // Nothing has been picked since the window was created: typed text that
  // begins no column name empties the chooser.
  void chooserEmptiesOnNonsenseBeforeAnyPick() {
    QTest::keyClicks(Chooser(), "xyz");
    QCOMPARE(Chooser()->currentText(), QString());
    // Still five: typed text must not be added to the chooser as a new item.
    QCOMPARE(Chooser()->count(), 5);
  }

  void chooserRestoresTheLastPickedColumn() {
    // With the list closed, Down picks the next column at once, and that counts as a pick to
    // return to.
    QTest::keyClick(Chooser(), Qt::Key_Down);  // list closed
    QCOMPARE(Chooser()->currentText(), QStringLiteral("Вид животного"));
    QTest::keyClicks(Chooser(), "q");
    QCOMPARE(Chooser()->currentText(), QStringLiteral("Вид животного"));
    // Deleting the whole text is the other way to leave no column name, and it too must bring the
    // pick back.
    Chooser()->lineEdit()->selectAll();
    QTest::keyClick(Chooser(), Qt::Key_Backspace);
    QCOMPARE(Chooser()->currentText(), QStringLiteral("Вид животного"));
    QCOMPARE(Chooser()->count(), 5);
  }

  void chooserPicksByFirstLetters() {
    // With the whole text selected, the first typed letter replaces the old column name.
    Chooser()->lineEdit()->selectAll();
    // Three names begin with this letter, "Вид животного", "Возраст" and "Вес", and the first in
    // the list wins. The small letter matches the capital.
    Type(Chooser(), "в");
    QCOMPARE(Chooser()->currentIndex(), int(kSpeciesColumn));
    QCOMPARE(Chooser()->currentText(), QStringLiteral("Вид животного"));
    // The completed part "ид животного" is selected, so this letter replaces it. The text becomes
    // "во", which only "Возраст" begins with, and "зраст" is then filled in and selected.
    Type(Chooser(), "о");
    QCOMPARE(Chooser()->currentIndex(), int(kAgeColumn));
    QCOMPARE(Chooser()->currentText(), QStringLiteral("Возраст"));
    QCOMPARE(Chooser()->lineEdit()->selectedText(), QStringLiteral("зраст"));

    // The pick is remembered: nonsense now brings "Возраст" back.
    Chooser()->lineEdit()->selectAll();
    QTest::keyClicks(Chooser(), "x");
    QCOMPARE(Chooser()->currentText(), QStringLiteral("Возраст"));

    // Done without Search(), which would set the column itself and hide whether the typed pick
    // counts.
    Value()->setText("5");
    QTest::mouseClick(SearchButton(), Qt::LeftButton);
    QCOMPARE(Numbers(), (QStringList{"1", "3", "5"}));
  }

  void chooserPicksFromItsOpenList() {
    QVERIFY(Activate(Form2));
    Chooser()->setFocus();
    Chooser()->showPopup();
    QAbstractItemView* list = Chooser()->view();
    QTRY_VERIFY(list->isVisible());
    // From the first column two steps down reach index 2, the nickname. The pick is made by
    // Return.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(Chooser()->currentIndex(), int(kNicknameColumn));
    // The pick is remembered.
    QTest::keyClicks(Chooser(), "zz");
    QCOMPARE(Chooser()->currentText(), QStringLiteral("Кличка"));

    // And with the mouse.
    Chooser()->showPopup();
    QTRY_VERIFY(list->isVisible());
    // visualRect is in the coordinates of the view's viewport, so the click below goes to the
    // viewport and not to the view.
    const QPoint weight = list->visualRect(list->model()->index(4, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, weight);
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(Chooser()->currentIndex(), int(kWeightColumn));
    QTest::keyClicks(Chooser(), "zz");
    QCOMPARE(Chooser()->currentText(), QStringLiteral("Вес"));
  }

  void enterAndEscNeitherSearchNorClose() {
    QVERIFY(Activate(Form2));
    // With this column and an empty value a search would list all the records, so a key that set
    // one off could not go unnoticed.
    Chooser()->setCurrentIndex(kSpeciesColumn);
    for (QWidget* control : QList<QWidget*>{Chooser(), Value(), SearchButton(), CloseButton()}) {
      control->setFocus();
      for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        // Built anew for each pair of control and key, as the messages below give the control
        // alone.
        const CaseName named(control->objectName() + QStringLiteral(", ") +
                             QKeySequence(key).toString());
        QTest::keyClick(control, key);
        QVERIFY2(Lines().isEmpty(), qPrintable(control->objectName()));
        QVERIFY2(Form2->isVisible(), qPrintable(control->objectName()));
      }
    }
  }

  // In reading order: the chooser and the value on the first line, then
  // the buttons, then the list, and round again.
  void tabRunsChooserValueSearchCloseList() {
    // Without an active window there is no focus widget, and the calls below would go through a
    // null pointer.
    QVERIFY(Activate(Form2));
    Chooser()->setFocus();
    QStringList order{QApplication::focusWidget()->objectName()};
    // Five steps over five controls: the sixth name must be the first again, which shows that the
    // round closes.
    for (int i = 0; i < 5; ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      order << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(order,
             (QStringList{"ComboBox1", "Edit1", "Button1", "Button2", "Memo1", "ComboBox1"}));
  }

  void listIsReadOnlyButCopyable() {
    QVERIFY(Activate(Form2));
    // One record makes one line, so the text of the list and the copied text can be compared as
    // they are.
    Search(kNumberColumn, "1");
    const QString line = List()->toPlainText();
    List()->setFocus();
    QTest::keyClicks(List(), "x");
    QTest::keyClick(List(), Qt::Key_Delete);
    QCOMPARE(List()->toPlainText(), line);
    QTest::keyClick(List(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(List(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), line);
  }

  void longLinesWrapWithoutScrollBars() {
    CopyField(Form1->Table.Slots[0].Species, std::string(99, 'W').c_str());
    // Shown before the checks, because the scroll bars of a hidden window count as not visible
    // whatever the text is.
    QVERIFY(Activate(Form2));
    Search(kNumberColumn, "1");
    // A result line is one block of the document, so more than one layout line within the first
    // block means that it was wrapped.
    const QTextLayout* layout = List()->document()->firstBlock().layout();
    QVERIFY(layout->lineCount() > 1);
    QVERIFY(!List()->horizontalScrollBar()->isVisible());
    QVERIFY(!List()->verticalScrollBar()->isVisible());
  }

  void windowHasFixedSizeTitleAndCloseBoxOnly() {
    // Equal smallest and largest sizes are what keeps the window from being resized.
    QCOMPARE(Form2->minimumSize(), QSize(649, 220));
    QCOMPARE(Form2->maximumSize(), QSize(649, 220));
    const Qt::WindowFlags flags = Form2->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(Form2->windowTitle(), QStringLiteral("Поиск записей"));
    // init only creates the window, and creating it must not show it.
    QVERIFY(!Form2->isVisible());
  }

  void centredWhenFirstShownThenWhereItStood() {
    QVERIFY(Activate(Form2));
    const QPoint centre = Form2->screen()->availableGeometry().center();
    // The distance is the sum of the horizontal and vertical ones. Two pixels are allowed, since
    // the centre of an odd or even size falls on a whole pixel.
    QVERIFY((Form2->frameGeometry().center() - centre).manhattanLength() <= 2);
    // Moved well away from the centre, so that centring it again on the second showing would be
    // seen.
    Form2->move(40, 30);
    QTest::mouseClick(CloseButton(), Qt::LeftButton);
    QVERIFY(Activate(Form2));
    QCOMPARE(Form2->pos(), QPoint(40, 30));
  }

  // "Закрыть" and the close box only hide the window; showing it again keeps
  // the value and the column, and the list starts empty.
  void closeHidesAndShowingAgainKeepsValueAndColumn() {
    // Turns null if the window is destroyed, which tells a hidden window from a deleted one after
    // both ways of closing.
    QPointer<TForm2> window = Form2;
    QVERIFY(Activate(Form1));
    QVERIFY(Activate(Form2));
    Search(kAgeColumn, "5");
    QTest::mouseClick(CloseButton(), Qt::LeftButton);
    QVERIFY(!Form2->isVisible());
    // The way back leads through the card window, since it is coming from there that empties the
    // list.
    QVERIFY(Activate(Form1));
    QVERIFY(Activate(Form2));
    QCOMPARE(Value()->text(), QStringLiteral("5"));
    QCOMPARE(Chooser()->currentIndex(), int(kAgeColumn));
    QCOMPARE(Lines(), QStringList{});

    Search(kAgeColumn, "5");
    QVERIFY(Form2->close());
    QVERIFY(window != nullptr);
    QVERIFY(!Form2->isVisible());
  }

  void comingFromTheCardWindowEmptiesTheList() {
    QVERIFY(Activate(Form1));
    QVERIFY(Activate(Form2));
    Search(kAgeColumn, "5");
    QCOMPARE(Lines().size(), 3);
    QVERIFY(Activate(Form1));
    // Leaving the search window keeps its list. Only the return from the card window, below,
    // empties it.
    QCOMPARE(Lines().size(), 3);
    QVERIFY(Activate(Form2));
    QCOMPARE(Lines(), QStringList{});
  }

  // The card window's function keys work while the search window has the
  // focus; the focus stays there, so the list is not emptied.
  void functionKeysWorkFromTheSearchWindow() {
    QVERIFY(Activate(Form1));
    QVERIFY(Activate(Form2));
    Search(kAgeColumn, "5");
    // Sent to the value box, so the key has to find its way to the card window's command. Current
    // counts from 0, so 1 is the second record.
    QTest::keyClick(Value(), Qt::Key_F3);
    QCOMPARE(Form1->Table.Current, 1);
    // F10 is the key that brings up the search window. Pressed inside it, it must neither move the
    // activation nor clear the three results.
    QTest::keyClick(Value(), Qt::Key_F10);
    QCOMPARE(QApplication::activeWindow(), Form2);
    QCOMPARE(Lines().size(), 3);
  }

  // F4 in the chooser moves the card to the last record instead of opening
  // the chooser's list.
  void f4InTheChooserRunsTheCardCommand() {
    QVERIFY(Activate(Form1));
    QVERIFY(Activate(Form2));
    Chooser()->setFocus();
    QTest::keyClick(Chooser(), Qt::Key_F4);
    QCOMPARE(Form1->Table.Current, Form1->Table.Count - 1);
    QVERIFY(!Chooser()->view()->isVisible());
    // The key must not change the picked column either.
    QCOMPARE(Chooser()->currentIndex(), int(kNumberColumn));
  }

  void closeThenF10ShowsValueAndColumnWithAnEmptyList() {
    QVERIFY(Activate(Form1));
    // Opens the window by the card's own key and not by Activate(), so the command itself is
    // tested, both at the first opening and after "Закрыть".
    QTest::keyClick(Form1, Qt::Key_F10);
    QVERIFY(QTest::qWaitForWindowActive(Form2));
    Search(kSpeciesColumn, "а");
    QCOMPARE(Lines().size(), 3);
    QTest::mouseClick(CloseButton(), Qt::LeftButton);
    QVERIFY(!Form2->isVisible());

    QVERIFY(Activate(Form1));
    QTest::keyClick(Form1, Qt::Key_F10);
    QVERIFY(QTest::qWaitForWindowActive(Form2));
    QCOMPARE(Value()->text(), QStringLiteral("а"));
    QCOMPARE(Chooser()->currentIndex(), int(kSpeciesColumn));
    QCOMPARE(Lines(), QStringList{});
  }

  // The offscreen platform has no other program to switch to: tell the
  // application that the focus left it, and came back.
  void comingBackFromAnotherProgramKeepsTheList() {
    QVERIFY(Activate(Form1));
    QVERIFY(Activate(Form2));
    Search(kAgeColumn, "5");
    // A null focus window stands between the two signals, and this is what differs from coming
    // from Form1: the list must survive it.
    emit qGuiApp->focusWindowChanged(nullptr);
    emit qGuiApp->focusWindowChanged(Form2->windowHandle());
    QCOMPARE(Lines().size(), 3);
  }
};

// Makes the QApplication and runs the private slots in the order they are declared, with init and
// cleanup around each. The class is defined in a .cpp, so its moc output has to be included below.
QTEST_MAIN(SearchWindowTest)
#include "search_window_test.moc"
