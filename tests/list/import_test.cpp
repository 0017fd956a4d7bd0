// Reading the list back from a spreadsheet, without a window: what the
// export writes, in every regional setting, and what a Russian keeper's
// spreadsheet saves; and every file that must be refused with nothing
// changed, naming what is wrong.
#include <QtTest>
#include <limits>
#include <string>
#include <vector>

#include "animals.h"
#include "list/list_export.h"
#include "list/list_import.h"
#include "list/list_rows.h"
#include "platform/platform.h"
#include "text/cp1251.h"

namespace {

const QString kFile = QStringLiteral("Список животных.csv");

QStringList ImportedLines(const CsvImport& import) {
  return RecordLines(import.records.data(), static_cast<int>(import.records.size()));
}

QByteArray Cp1251(const QString& text) {
  return QByteArray::fromStdString(text::Utf8ToCp1251(text.toStdString()).bytes);
}

QByteArray Utf16Le(const QString& text) {
  QByteArray bytes("\xFF\xFE");
  for (const QChar c : text) {
    bytes += static_cast<char>(c.unicode() & 0xFF);
    bytes += static_cast<char>(c.unicode() >> 8);
  }
  return bytes;
}

CsvImport Read(const QByteArray& bytes, char decimal = ',', QChar separator = QLatin1Char(';')) {
  return ReadListCsv(bytes, kHeads, separator, decimal, kFile);
}

// The texts the export quotes and guards, and more: a tab, the signs of
// Windows-1251 beyond the letters, both separators in one text, and weights
// of every form the card shows.
std::vector<Animal> HardAnimals() {
  std::vector<Animal> animals = kHardTextAnimals;
  animals.insert(animals.end(),
                 {
                     {9, "Ёж\tтабуляция", "д'Артаньян", -2147483647 - 1, 99.999},
                     {10, "Слон «Вася» — №1", "Ё", 1, 1.23456789012345e15},
                     {11, "Бесконечность", "inf", 1, std::numeric_limits<double>::infinity()},
                     {12, "Минус бесконечность", "", 1, -std::numeric_limits<double>::infinity()},
                     {13, "Тигр", "Тот, кто \"в\" кавычках; и с запятой", 100, 123456.125},
                 });
  return animals;
}

}  // namespace

class ImportTest : public QObject {
  Q_OBJECT

 private slots:
  // An export followed by an import gives back the same register exactly,
  // in either regional setting and with a separator of Windows' settings.
  void exportReadsBackExactly_data() {
    QTest::addColumn<char>("decimal");
    QTest::addColumn<QString>("system_separator");
    QTest::newRow("Russian") << ',' << "";
    QTest::newRow("English") << '.' << "";
    QTest::newRow("Windows, own separator") << ',' << "|";
    QTest::newRow("Windows, semicolon with a point") << '.' << ";";
  }

  void exportReadsBackExactly() {
    QFETCH(char, decimal);
    QFETCH(QString, system_separator);
    const ZooTable table = MakeTable(HardAnimals());
    const QChar separator = CsvSeparator(decimal, system_separator);
    const QByteArray bytes =
        ListCsv(MakeListContents(table, SortedOrder(table, {}, RussianCollator()), kHeads, decimal),
                separator);
    const CsvImport import = ReadListCsv(bytes, kHeads, separator, decimal, kFile);
    QCOMPARE(import.refusal, QString());
    QCOMPARE(import.cut, QStringList());
    QCOMPARE(ImportedLines(import), RecordLines(table));
  }

  // What spreadsheets save for a Russian keeper, and what the list names.
  void spreadsheetFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<char>("decimal");  // the keeper's
    QTest::addColumn<QStringList>("records");
    const QStringList two = {"1|Кошка|Сима|5|4.2000000000000002", "2|Ёж|Колючка|3|0.5"};
    QTest::newRow("Windows-1251, semicolons, decimal commas, CR LF, empty last line")
        << Cp1251(QStringLiteral("Порядковый №;Вид животного;Кличка;Возраст;Вес, кг\r\n"
                                 "1;Кошка;Сима;5;4,2\r\n2;Ёж;Колючка;3;0,5\r\n\r\n"))
        << '.' << two;
    QTest::newRow("UTF-8 without a mark, commas, points, LF, quoted cells")
        << QByteArray(
               "\"Порядковый №\",\"Вид животного\",\"Кличка\",\"Возраст\",\"Вес, кг\"\n"
               "\"1\",\"Кошка\",\"Сима\",\"5\",\"4.2\"\n2,Ёж,Колючка,3,0.5")
        << ',' << two;
    QTest::newRow("UTF-8 with its mark, tabs, no line end at the end")
        << QByteArray(
               "\xEF\xBB\xBFПорядковый №\tВид животного\tКличка\tВозраст\tВес, кг\r\n"
               "1\tКошка\tСима\t5\t4,2\r\n2\tЁж\tКолючка\t3\t0.5")
        << ',' << two;
    QTest::newRow("UTF-16 with its mark, as \"Unicode text\"")
        << Utf16Le(QStringLiteral("Порядковый №\tВид животного\tКличка\tВозраст\tВес, кг\r\n"
                                  "1\tКошка\tСима\t5\t4,2\r\n2\tЁж\tКолючка\t3\t0,5\r\n"))
        << ',' << two;
    QTest::newRow("columns in another order, other heads' spacing and case, a column more")
        << QByteArray(
               "Кличка;Примечание;  вес,  КГ ;ВОЗРАСТ;вид животного;Порядковый  №\r\n"
               "Сима;любит рыбу;4,2;5;Кошка;1\r\nКолючка;;0,5;3;Ёж;2\r\n")
        << ',' << two;
    QTest::newRow("a line break and quotes in a text, a blank row between")
        << QByteArray(
               "Порядковый №;Вид животного;Кличка;Возраст;Вес, кг\r\n"
               "1;\"Кошка\r\nдомашняя\";\"Сима \"\"Первая\"\"\";5;4,2\r\n;;;;\r\n"
               "7;Ёж;Колючка;3;0,5\r\n")
        << ','
        << QStringList{"1|Кошка домашняя|Сима \"Первая\"|5|4.2000000000000002",
                       "7|Ёж|Колючка|3|0.5"};
    QTest::newRow("numbers as a spreadsheet formats them")
        << QByteArray(
               "Порядковый №;Вид животного;Кличка;Возраст;Вес, кг\r\n"
               " 1 ;Слон;Вася;5,00;1\xC2\xA0"
               "234,5\r\n2;Кит;Кеша;+3;1 234 567,25\r\n")
        << ',' << QStringList{"1|Слон|Вася|5|1234.5", "2|Кит|Кеша|3|1234567.25"};
    QTest::newRow("a spreadsheet's apostrophe kept before a letter")
        << QByteArray(
               "Порядковый №;Вид животного;Кличка;Возраст;Вес, кг\r\n"
               "1;'Ёж;'-1;2;3\r\n")
        << ',' << QStringList{"1|'Ёж|-1|2|3"};
  }

  void spreadsheetFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(char, decimal);
    QFETCH(QStringList, records);
    const CsvImport import = Read(bytes, decimal, CsvSeparator(decimal, {}));
    QCOMPARE(import.refusal, QString());
    QCOMPARE(ImportedLines(import), records);
  }

  // Refused whole, naming what is wrong: no record comes of such a file.
  void refusedFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("told");
    const QByteArray head = "Порядковый №;Вид животного;Кличка;Возраст;Вес, кг\r\n";
    QTest::newRow("no nickname column")
        << QByteArray("Порядковый №;Вид животного;Имя;Возраст;Вес, кг\r\n1;Кошка;Сима;5;4,2\r\n")
        << QStringList{"нет столбца «Кличка»"};
    QTest::newRow("two columns missing")
        << QByteArray("Вид животного;Кличка;Возраст\r\nКошка;Сима;5\r\n")
        << QStringList{"нет столбцов «Порядковый №», «Вес, кг»"};
    QTest::newRow("empty file") << QByteArray() << QStringList{"нет столбцов"};
    QByteArray fifty_one = head;
    for (int i = 1; i <= 51; ++i) fifty_one += QByteArray::number(i) + ";Ёж;Ё;1;1\r\n";
    QTest::newRow("51 records") << fifty_one << QStringList{"51 запись", "не больше 50 записей"};
    QTest::newRow("an age in words") << head + "1;Кошка;Сима;5;4,2\r\n2;Ёж;Колючка;пять;0,5\r\n"
                                     << QStringList{"строка 3, столбец «Возраст»: «пять»"};
    QTest::newRow("a weight with its unit, an empty number")
        << head + "1;Кошка;Сима;5;4,2 кг\r\n;Ёж;Колючка;3;0,5\r\n"
        << QStringList{
               "строка 2, столбец «Вес, кг»: «4,2 кг»; строка 3, столбец «Порядковый №»: «»"};
    QTest::newRow("an age with a fraction, an age beyond 32 bits")
        << head + "1;Кошка;Сима;5,5;4\r\n2;Ёж;Колючка;2147483648;1\r\n"
        << QStringList{"строка 2, столбец «Возраст»: «5,5»",
                       "строка 3, столбец «Возраст»: «2147483648»"};
    QTest::newRow("the first few bad cells of many")
        << head + "x;x;x;x;x\r\nx;x;x;x;x\r\n"
        << QStringList{"строка 3, столбец «Возраст»: «x» и ещё 1"};
    QTest::newRow("a letter Windows-1251 lacks")
        << head + "1;Кошка;Zoé;5;4,2\r\n2;Ёж;Noé;3;0,5\r\n"
        << QStringList{"«é» (строка 2, столбец «Кличка»; строка 3, столбец «Кличка»)",
                       "Импорт отменён"};
    QTest::newRow("an invisible sign pasted with a text")
        << head + "1;Кошка\xE2\x80\x8B;Сима;5;4,2\r\n"
        << QStringList{"невидимый знак U+200B (строка 2, столбец «Вид животного»)"};
    QTest::newRow("a quote never closed")
        << head + "1;Кошка;\"Сима;5;4,2\r\n2;Ёж;Колючка;3;0,5\r\n"
        << QStringList{"кавычка, открытая в строке 2, не закрыта"};
    QTest::newRow("only the heads") << head + "\r\n;;;;\r\n" << QStringList{"нет записей"};
  }

  void refusedFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, told);
    const CsvImport import = Read(bytes);
    for (const QString& part : told)
      QVERIFY2(import.refusal.contains(part), qPrintable(import.refusal));
    QVERIFY2(import.refusal.endsWith(QStringLiteral("Записи не изменены.")),
             qPrintable(import.refusal));
    QVERIFY(import.records.empty());
  }

  // A text longer than its field is cut to it and named, as a load names it.
  void longTextsAreCutAndNamed() {
    const QString species(120, QChar(0x0436));  // ж
    const QString nickname = QString(49, QLatin1Char('a')) + QStringLiteral("bc");
    const QByteArray bytes = "Порядковый №;Вид животного;Кличка;Возраст;Вес, кг\r\n1;Кошка;" +
                             nickname.toUtf8() + ";5;4,2\r\n2;" + species.toUtf8() + ";Ёж;3;1\r\n";
    const CsvImport import = Read(bytes);
    QCOMPARE(import.refusal, QString());
    QCOMPARE(import.cut,
             (QStringList{"строка 2, столбец «Кличка»", "строка 3, столбец «Вид животного»"}));
    QCOMPARE(QString::fromStdString(text::Cp1251ToUtf8(import.records[0].Nickname)),
             nickname.left(49));
    QCOMPARE(QString::fromStdString(text::Cp1251ToUtf8(import.records[1].Species)),
             species.left(99));
    const QString notice = ImportNotice(import, kFile);
    QVERIFY2(notice.contains(QStringLiteral("строка 2, столбец «Кличка»; строка 3, столбец «Вид "
                                            "животного»")),
             qPrintable(notice));
    QCOMPARE(
        ImportNotice(Read("Порядковый №;Вид животного;Кличка;Возраст;Вес, кг\r\n1;a;b;1;1"), kFile),
        QString());
  }

  // Replacing, appending, and an append that would overflow the register.
  void applying_data() {
    QTest::addColumn<int>("register_records");
    QTest::addColumn<int>("file_records");
    QTest::addColumn<bool>("append");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current");
    QTest::newRow("replace with fewer") << 7 << 2 << false << true << 2 << 0;
    QTest::newRow("replace a full register") << 50 << 50 << false << true << 50 << 0;
    QTest::newRow("append") << 7 << 2 << true << true << 9 << 7;
    QTest::newRow("append up to the limit") << 48 << 2 << true << true << 50 << 48;
    QTest::newRow("append beyond it") << 49 << 2 << true << false << 49 << 3;
  }

  void applying() {
    QFETCH(int, register_records);
    QFETCH(int, file_records);
    QFETCH(bool, append);
    QFETCH(bool, applied);
    QFETCH(int, count);
    QFETCH(int, current);
    ZooTable table;
    for (int i = 0; i < register_records; ++i) {
      table.CommitEntry(i + 1, "old", "old", i, i);
    }
    table.Current = 3;
    QByteArray bytes = "Порядковый №;Вид животного;Кличка;Возраст;Вес, кг\r\n";
    for (int i = 0; i < file_records; ++i)
      bytes += QByteArray::number(100 + i) + ";new;new;1;1\r\n";
    const CsvImport import = Read(bytes);
    QCOMPARE(import.refusal, QString());
    const ZooTable before = table;
    QCOMPARE(ApplyImport(table, import, append), applied);
    QCOMPARE(table.Count, count);
    QCOMPARE(table.Current, current);
    if (!applied) {
      QCOMPARE(RecordLines(table), RecordLines(before));
      QVERIFY2(TooManyToAppendMessage(table, import).contains(QStringLiteral("51 запись")),
               qPrintable(TooManyToAppendMessage(table, import)));
      return;
    }
    const int first = append ? register_records : 0;
    for (int i = 0; i < count; ++i) {
      const bool from_file = i >= first;
      QCOMPARE(table.Slots[i].Number, from_file ? 100 + i - first : i + 1);
    }
  }

  // The question names the file, the count and the first few nicknames.
  void questionText() {
    QByteArray bytes = "Порядковый №;Вид животного;Кличка;Возраст;Вес, кг\r\n";
    for (const char* nickname : {"Сима", "Бим", "Петя", "Ванька", "Ольчик", "Пятнашка"})
      bytes += QByteArray("1;Кот;") + nickname + ";1;1\r\n";
    const QString question = ImportQuestionText(Read(bytes), kFile);
    QVERIFY2(question.startsWith(QStringLiteral(
                 "В файле \"Список животных.csv\" 6 записей.\nКлички: «Сима», «Бим», «Петя», "
                 "«Ванька», «Ольчик» и другие.")),
             qPrintable(question));
  }
};

QTEST_MAIN(ImportTest)
#include "import_test.moc"
