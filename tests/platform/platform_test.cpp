// The layer between the windows and Qt: Windows-1251 text in fixed buffers,
// the decimal separator, the message boxes and the exception display.
#include "platform/platform.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QtTest>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include "answer_message_box.h"
#include "cursor_in_view.h"
#include "text/character_names.h"
#include "text/cp1251.h"

namespace {

struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QString default_button;
};

// Answers the next message box with `answer` and notes what it showed.
void Answer(SeenBox* seen, const QString& answer) {
  AnswerMessageBox(qApp, answer, [seen](QMessageBox* box) {
    seen->title = box->windowTitle();
    seen->text = box->text();
    seen->icon = box->icon();
    if (box->defaultButton() != nullptr) seen->default_button = box->defaultButton()->text();
  });
}

// An object whose event handler throws what it is told to.
class Thrower : public QObject {
 public:
  std::function<void()> action;
  int handled = 0;

 protected:
  bool event(QEvent* event) override {
    if (event->type() != QEvent::User) return QObject::event(event);
    ++handled;
    if (action) action();
    return true;
  }
};

}  // namespace

class PlatformTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { QLocale::setDefault(QLocale::c()); }

  void textRoundTripsThroughWindows1251() {
    QLineEdit edit;
    platform::SetText(&edit, "\xCA\xEE\xF8\xEA\xE0 \xB8\xA8");  // Кошка ёЁ
    QCOMPARE(edit.text(), QStringLiteral("Кошка ёЁ"));
    char buffer[100];
    platform::GetText(&edit, buffer, sizeof buffer);
    QCOMPARE(QByteArray(buffer), QByteArray("\xCA\xEE\xF8\xEA\xE0 \xB8\xA8"));
  }

  // Every printable byte that Windows-1251 defines comes back as itself, so
  // no text of the register changes by being shown and read back.
  void everyWindows1251ByteRoundTrips() {
    std::string all;
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
      if (byte != 0x7F && byte != 0x98) all += static_cast<char>(byte);
    }
    QCOMPARE(QByteArray::fromStdString(platform::ToCp1251(platform::FromCp1251(all.c_str()))),
             QByteArray::fromStdString(all));
  }

  void windows1251Decoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << QByteArray("Cat 5") << QStringLiteral("Cat 5");
    QTest::newRow("euro, numero, yo") << QByteArray("\x88\xB9\xB8") << QStringLiteral("€№ё");
    QTest::newRow("undefined byte") << QByteArray("a\x98z") << QStringLiteral("a\uFFFDz");
    QTest::newRow("empty") << QByteArray("") << QString();
  }

  void windows1251Decoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(platform::FromCp1251(bytes.constData()), text);
  }

  // Malformed UTF-8 never comes from Qt, but the converter must not lose
  // its place on it: each bad byte becomes one "?", the rest converts.
  void malformedUtf8BecomesQuestionMarks_data() {
    QTest::addColumn<QByteArray>("utf8");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("stray continuation") << QByteArray(
                                               "a\x80"
                                               "b")
                                        << QByteArray("a?b");
    QTest::newRow("cut at the end") << QByteArray("a\xD0") << QByteArray("a?");
    QTest::newRow("cut before Cyrillic") << QByteArray("\xE4\xD0\x96") << QByteArray("?\xC6");
    QTest::newRow("invalid lead") << QByteArray("\xFFz") << QByteArray("?z");
  }

  void malformedUtf8BecomesQuestionMarks() {
    QFETCH(QByteArray, utf8);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(text::Utf8ToCp1251(utf8.toStdString()).bytes), expected);
  }

  // What accept refuses: the characters that would be stored as "?", after
  // composition and within what the buffer holds.
  void missingCharacters_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("missing");
    QTest::newRow("none") << QStringLiteral("Кошка «Сима» №1") << 100 << QStringList{};
    QTest::newRow("composed into a letter of 1251")
        << QStringLiteral("Е\u0308ж") << 100 << QStringList{};
    QTest::newRow("composed into a letter 1251 lacks")
        << QStringLiteral("Cafe\u0301") << 100 << QStringList{QStringLiteral("é")};
    QTest::newRow("each once") << QStringLiteral("大a大b熊") << 100
                               << QStringList{QStringLiteral("大"), QStringLiteral("熊")};
    QTest::newRow("beyond the buffer") << QStringLiteral("abc大") << 4 << QStringList{};
    QTest::newRow("a line break is a space") << QStringLiteral("a\nb") << 100 << QStringList{};
  }

  void missingCharacters() {
    QFETCH(QString, text);
    QFETCH(int, size);
    QFETCH(QStringList, missing);
    QStringList found;
    for (const std::string& character :
         platform::MissingCharacters(text, static_cast<std::size_t>(size))) {
      found << QString::fromStdString(character);
    }
    QCOMPARE(found, missing);
  }

  // The message that refuses a text names each character once, in the order
  // first found, with every box that holds it: by the label beside the box,
  // else by its name for screen readers.
  void refusalNamesEachCharacterOnceWithItsBoxes_data() {
    QTest::addColumn<QStringList>("texts");  // species, nickname, a box named only for
                                             // screen readers, a box with no name
    QTest::addColumn<QString>("named");      // empty: nothing refused
    QTest::newRow("storable") << QStringList{"Кошка «Сима»", "Сима", "5 лет", "Е\u0308ж"}
                              << QString();
    QTest::newRow("one character in two boxes")
        << QStringList{"Café", "Renée", "", ""} << QStringLiteral("«é» (Вид животного, Кличка)");
    QTest::newRow("twice in one box")
        << QStringList{"éé", "", "", ""} << QStringLiteral("«é» (Вид животного)");
    QTest::newRow("in the order first found")
        << QStringList{"大", "熊大", "", ""}
        << QStringLiteral("«大» (Вид животного, Кличка), «熊» (Кличка)");
    QTest::newRow("invisible, in two boxes")
        << QStringList{"Кот\u200Bé", "\u200BБим", "", ""}
        << QStringLiteral("невидимый знак U+200B (Вид животного, Кличка), «é» (Вид животного)");
    QTest::newRow("byte order mark and direction marks")
        << QStringList{"Кот\uFEFF", "\u200EБим\u200F", "", ""}
        << QStringLiteral(
               "невидимый знак U+FEFF (Вид животного), невидимый знак U+200E "
               "(Кличка), невидимый знак U+200F (Кличка)");
    QTest::newRow("a lone mark on a dotted circle")
        << QStringList{"Бегемо\u0301т", "", "", ""}
        << QStringLiteral("«\u25CC\u0301» (Вид животного)");
    QTest::newRow("a box named for screen readers")
        << QStringList{"", "", "大", ""} << QStringLiteral("«大» (Значение)");
    QTest::newRow("a box with no name") << QStringList{"", "", "", "大"} << QStringLiteral("«大»");
    QTest::newRow("named and unnamed boxes")
        << QStringList{"大", "", "", "大"} << QStringLiteral("«大» (Вид животного)");
  }

  void refusalNamesEachCharacterOnceWithItsBoxes() {
    QFETCH(QStringList, texts);
    QFETCH(QString, named);
    QWidget form;
    QLineEdit* boxes[4];
    for (QLineEdit*& box : boxes) box = new QLineEdit(&form);
    (new QLabel(QStringLiteral("Вид животного"), &form))->setBuddy(boxes[0]);
    (new QLabel(QStringLiteral("&Кличка"), &form))->setBuddy(boxes[1]);
    boxes[2]->setAccessibleName(QStringLiteral("Значение"));
    for (int i = 0; i < 4; ++i) boxes[i]->setText(texts[i]);

    QObject context;
    SeenBox seen;
    AnswerMessageBox(&context, QStringLiteral("OK"),
                     [&seen](QMessageBox* box) { seen.text = box->text(); });
    const bool storable =
        platform::CheckStorable(&form, {boxes[0], boxes[1], boxes[2], boxes[3]}, 100);
    QCoreApplication::processEvents();
    QCOMPARE(storable, named.isEmpty());
    QCOMPARE(seen.text,
             named.isEmpty()
                 ? QString()
                 : QStringLiteral("В тексте есть знаки, которых нет в кодировке Windows-1251: %1. "
                                  "Запись не сохранена: исправьте текст или отмените изменения.")
                       .arg(named));
  }

  // What a message calls invisible is what Qt's Unicode data files under
  // controls, format characters and separators, save the ordinary space and
  // the format characters that are drawn as signs. Characters Qt does not
  // know yet are left to the newer Unicode version the program follows.
  void invisibleCharactersFollowQtsUnicodeData() {
    const QSet<char32_t> drawn_as_signs = {0x0600, 0x0601, 0x0602, 0x0603, 0x0604,  0x0605, 0x06DD,
                                           0x070F, 0x0890, 0x0891, 0x08E2, 0x110BD, 0x110CD};
    QStringList disagreements;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
      const QChar::Category category = QChar::category(c);
      if (category == QChar::Other_NotAssigned) continue;
      const bool invisible =
          (category == QChar::Other_Control || category == QChar::Other_Format ||
           category == QChar::Separator_Space || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph) &&
          c != U' ' && !drawn_as_signs.contains(c);
      if (text::IsInvisible(c) != invisible) {
        disagreements
            << QStringLiteral("U+%1").arg(static_cast<uint>(c), 4, 16, QLatin1Char('0')).toUpper();
      }
    }
    QVERIFY2(disagreements.isEmpty(), qPrintable(disagreements.join(QLatin1Char(' '))));
  }

  // Qt leaves the cursor behind the last character it is given, which
  // scrolls a long text so that only its end shows. A text set by the
  // program shows from its start, also when the box held the same text.
  void setTextShowsTheStart_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("text");
    const QString tiger = QStringLiteral(
        "Амурский тигр (Panthera tigris altaica, подвид), самец из Приморского края, Россия");
    const QString bear = QStringLiteral(
        "Гималайский медведь (Ursus thibetanus ussuricus), самка из Хабаровского края, Россия");
    QTest::newRow("another long text") << tiger << bear;
    QTest::newRow("the same long text") << tiger << tiger;
    QTest::newRow("into an empty box") << QString() << tiger;
  }

  void setTextShowsTheStart() {
    QFETCH(QString, before);
    QFETCH(QString, text);
    QLineEdit edit;
    edit.setFixedWidth(250);
    edit.setText(before);
    if (!before.isEmpty()) QVERIFY(CursorLeft(&edit) > edit.width() / 2);  // the end in view
    platform::SetText(&edit, platform::ToCp1251(text).c_str());
    QCOMPARE(edit.text(), text);
    QCOMPARE(edit.cursorPosition(), 0);
    QVERIFY(!edit.hasSelectedText());
    // Not scrolled: the cursor, before the first letter, is at the left edge.
    const int left = CursorLeft(&edit);
    QVERIFY2(left < edit.width() / 4, qPrintable(QString::number(left)));
  }

  void readingStopsAtTheBufferSize_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("size");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("fits") << "abc" << 4 << QByteArray("abc");
    QTest::newRow("cut to size - 1") << "abcdef" << 4 << QByteArray("abc");
    QTest::newRow("cut Cyrillic") << "Жираф" << 3 << QByteArray("\xC6\xE8");
    QTest::newRow("size 1") << "abc" << 1 << QByteArray("");
    QTest::newRow("200 characters into 100")
        << QString(200, QLatin1Char('x')) << 100 << QByteArray(99, 'x');
    QTest::newRow("not in Windows-1251") << "a\u4E2Db" << 10 << QByteArray("a?b");
    QTest::newRow("outside the basic plane") << "a\U0001F418b" << 10 << QByteArray("a?b");
    QTest::newRow("line break and tab") << "a\nb\tc" << 10 << QByteArray("a b c");
    QTest::newRow("decomposed letters compose") << QStringLiteral("Чаи\u0306ка Е\u0308ж") << 20
                                                << QByteArray("\xD7\xE0\xE9\xEA\xE0 \xA8\xE6");
    QTest::newRow("composed before the cut")
        << QStringLiteral("ии\u0306") << 3 << QByteArray("\xE8\xE9");
    QTest::newRow("lone surrogate")
        << (QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b")) << 10 << QByteArray("a?b");
  }

  void readingStopsAtTheBufferSize() {
    QFETCH(QString, text);
    QFETCH(int, size);
    QFETCH(QByteArray, expected);
    QLineEdit edit;
    edit.setText(text);
    char buffer[256];
    std::memset(buffer, '#', sizeof buffer);
    platform::GetText(&edit, buffer, static_cast<std::size_t>(size));
    QCOMPARE(QByteArray(buffer), expected);
    QCOMPARE(buffer[size], '#');  // nothing written behind the buffer
  }

  void sizeZeroWritesNothing() {
    char buffer[2] = {'#', '#'};
    platform::ReadInto(QStringLiteral("abc"), buffer, 0);
    QCOMPARE(buffer[0], '#');
  }

  void decimalSeparatorIsReadAtEachCall() {
    QLocale::setDefault(QLocale::c());
    QCOMPARE(platform::DecimalSeparator(), '.');
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(platform::DecimalSeparator(), ',');
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QCOMPARE(platform::DecimalSeparator(), '.');
  }

  // Without a locale of its own the program follows the user's regional
  // settings. The Windows test run sets a decimal comma there (sDecimal),
  // which Windows itself offers no other way to choose.
  void decimalSeparatorFollowsWindowsRegionalSettings() {
    if (QSysInfo::kernelType() != QLatin1String("winnt")) {
      QSKIP("the regional settings are Windows' own");
    }
    QLocale::setDefault(QLocale::system());
    QCOMPARE(platform::DecimalSeparator(), ',');
  }

  void confirmAnswers_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("OK") << "OK" << true;
    QTest::newRow("Cancel") << "Cancel" << false;
    QTest::newRow("Esc") << "" << false;
  }

  void confirmAnswers() {
    QFETCH(QString, answer);
    QFETCH(bool, confirmed);
    SeenBox seen;
    Answer(&seen, answer);
    QCOMPARE(platform::Confirm(nullptr, QStringLiteral("Удалить?"), QStringLiteral("Confirm")),
             confirmed);
    QCOMPARE(seen.title, QStringLiteral("Confirm"));
    QCOMPARE(seen.text, QStringLiteral("Удалить?"));
    QCOMPARE(seen.icon, QMessageBox::Question);
    QCOMPARE(seen.default_button, QStringLiteral("OK"));
  }

  void messagesCarryTheProgramTitle() {
    SeenBox error;
    Answer(&error, QStringLiteral("OK"));
    platform::ShowError(nullptr, QStringLiteral("Ошибка"));
    QCOMPARE(error.title, QStringLiteral("База Зоопарк"));
    QCOMPARE(error.icon, QMessageBox::Critical);
    SeenBox warning;
    Answer(&warning, QStringLiteral("OK"));
    platform::ShowWarning(nullptr, QStringLiteral("Нельзя"));
    QCOMPARE(warning.title, QStringLiteral("База Зоопарк"));
    QCOMPARE(warning.text, QStringLiteral("Нельзя"));
    QCOMPARE(warning.icon, QMessageBox::Warning);
  }

  // An exception escaping an event handler is shown and the program goes on
  // with the next event.
  void exceptionFromAHandlerIsShown_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("standard, in the user's language") << 1 << "Нет памяти";
    QTest::newRow("standard") << 1 << "bad thing";
    QTest::newRow("unknown") << 2 << "";
  }

  void exceptionFromAHandlerIsShown() {
    QFETCH(int, kind);
    QFETCH(QString, message);
    Thrower thrower;
    // The first event's handler throws, the second's does not.
    thrower.action = [&thrower, kind, message] {
      if (thrower.handled > 1) return;
      if (kind == 1) throw std::runtime_error(message.toStdString());
      throw 42;
    };
    SeenBox seen;
    Answer(&seen, QStringLiteral("OK"));
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&thrower, QEvent::User);
    QCOMPARE(thrower.handled, 2);
    QCOMPARE(seen.title, QStringLiteral("База Зоопарк"));
    QCOMPARE(seen.icon, QMessageBox::Critical);
    QCOMPARE(seen.text, message);
  }
};

int main(int argc, char** argv) {
  platform::Application app(argc, argv);
  PlatformTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "platform_test.moc"
