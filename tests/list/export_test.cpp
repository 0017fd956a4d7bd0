// The rules of the list of every animal that need no window: the sort
// orders, the CSV a spreadsheet reads and the printed pages.
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <limits>

#include "animals.h"
#include "list/list_commands.h"
#include "list/list_export.h"
#include "list/list_rows.h"
#include "platform/platform.h"

namespace {

// Species that code-point order gets wrong in every way: "Ё" before "А",
// capitals before all small letters, "ё" after "я".
const std::vector<Animal> kSortAnimals = {
    {1, "Жираф", "Рыжик", 10, 800},     {2, "ёрш", "Колючка", 2, 0.35},
    {3, "Акула", "Зубастик", 9, 410.5}, {4, "Ёж", "Ёжик", -1, 0.8},
    {5, "енот", "Енот", 3, 9},          {6, "Ехидна", "ехидна", 3, 4.2},
    {7, "акула", "акула", 30, 10.5},    {8, "Еж", "Ежевика", 5, 4.2},
};

// A small RFC 4180 reader: the file's lines, each a list of fields. Fails
// the test on anything the standard does not allow.
QList<QStringList> ReadCsv(const QByteArray& bytes, QChar separator) {
  [&] { QVERIFY(bytes.startsWith("\xEF\xBB\xBF")); }();
  const QString text = QString::fromUtf8(bytes.mid(3));
  QList<QStringList> records;
  QStringList fields;
  QString field;
  bool quoted = false;
  bool was_quoted = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c != QLatin1Char('"')) {
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
        field += c;
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == QLatin1Char('"')) {
      [&] { QVERIFY2(field.isEmpty() && !was_quoted, "a quote inside an unquoted field"); }();
      quoted = was_quoted = true;
    } else if (c == separator) {
      fields << field;
      field.clear();
      was_quoted = false;
    } else if (c == QLatin1Char('\r')) {
      [&] { QVERIFY2(i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'), "CR without LF"); }();
      fields << field;
      records << fields;
      fields.clear();
      field.clear();
      was_quoted = false;
      ++i;
    } else {
      [&] { QVERIFY2(c != QLatin1Char('\n'), "LF without CR"); }();
      field += c;
    }
  }
  [&] { QVERIFY2(fields.isEmpty() && field.isEmpty() && !quoted, "the last line has no CR LF"); }();
  return records;
}

// A text field as written: one leading apostrophe is the writer's guard.
QString Unguarded(const QString& field) {
  return field.startsWith(QLatin1Char('\'')) ? field.mid(1) : field;
}

// The register a CSV file describes, read back as a spreadsheet user would
// copy it into the program: numbers as numbers, texts as texts.
ZooTable TableFromCsv(const QList<QStringList>& records, char decimal) {
  ZooTable table;
  for (qsizetype line = 1; line < records.size(); ++line) {
    const QStringList& fields = records[line];
    ZooRecord& slot = table.Slots[table.Count++];
    slot.Number = fields.value(0).toInt();
    CopyField(slot.Species, platform::ToCp1251(Unguarded(fields.value(1))).c_str());
    CopyField(slot.Nickname, platform::ToCp1251(Unguarded(fields.value(2))).c_str());
    slot.Age = fields.value(3).toInt();
    QString weight = fields.value(4);
    weight.replace(QLatin1Char(decimal), QLatin1Char('.'));
    slot.Weight = weight.toDouble();
  }
  return table;
}

ListContents RegisterOrderContents(const ZooTable& table, char decimal) {
  return MakeListContents(table, SortedOrder(table, {}, RussianCollator()), kHeads, decimal);
}

}  // namespace

class ExportTest : public QObject {
  Q_OBJECT

 private slots:
  // Each column both ways; ties keep register order in both directions.
  void sortOrders_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("ascending");
    QTest::addColumn<QList<int>>("numbers");  // the records' Number, in list order
    // When not empty, the register holds only the first of the animals,
    // numbered so: numbers of more than one digit must not sort as texts.
    QTest::addColumn<QList<int>>("renumbered");
    QTest::newRow("number up") << int{kNumberColumn} << true << QList<int>{1, 2, 3, 4, 5, 6, 7, 8}
                               << QList<int>{};
    QTest::newRow("number down") << int{kNumberColumn} << false
                                 << QList<int>{8, 7, 6, 5, 4, 3, 2, 1} << QList<int>{};
    // акула, Акула, Еж, Ёж, енот, ёрш, Ехидна, Жираф
    QTest::newRow("species up") << int{kSpeciesColumn} << true << QList<int>{7, 3, 8, 4, 5, 2, 6, 1}
                                << QList<int>{};
    QTest::newRow("species down") << int{kSpeciesColumn} << false
                                  << QList<int>{1, 6, 2, 5, 4, 8, 3, 7} << QList<int>{};
    // акула, Ежевика, Ёжик, Енот, ехидна, Зубастик, Колючка, Рыжик
    QTest::newRow("nickname up") << int{kNicknameColumn} << true
                                 << QList<int>{7, 8, 4, 5, 6, 3, 2, 1} << QList<int>{};
    // Ages 3 twice: register order within them both ways; -1 before 2.
    QTest::newRow("age up") << int{kAgeColumn} << true << QList<int>{4, 2, 5, 6, 8, 3, 1, 7}
                            << QList<int>{};
    QTest::newRow("age down") << int{kAgeColumn} << false << QList<int>{7, 1, 3, 8, 5, 6, 2, 4}
                              << QList<int>{};
    // 9 before 10.5 before 410.5: numbers, not texts.
    QTest::newRow("weight up") << int{kWeightColumn} << true << QList<int>{2, 4, 6, 8, 5, 7, 3, 1}
                               << QList<int>{};
    QTest::newRow("weight down") << int{kWeightColumn} << false
                                 << QList<int>{1, 3, 7, 5, 6, 8, 4, 2} << QList<int>{};
    // 2, 10, 9 in the register: 9 before 10, whatever the digits say.
    QTest::newRow("numbers 2 10 9 up")
        << int{kNumberColumn} << true << QList<int>{2, 9, 10} << QList<int>{2, 10, 9};
    QTest::newRow("numbers 2 10 9 down")
        << int{kNumberColumn} << false << QList<int>{10, 9, 2} << QList<int>{2, 10, 9};
  }

  void sortOrders() {
    QFETCH(int, column);
    QFETCH(bool, ascending);
    QFETCH(QList<int>, numbers);
    QFETCH(QList<int>, renumbered);
    // Whatever the process locale: the order is Russian.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ZooTable table = MakeTable(kSortAnimals);
    if (!renumbered.isEmpty()) {
      table.Count = static_cast<int>(renumbered.size());
      for (int i = 0; i < table.Count; ++i) table.Slots[i].Number = renumbered[i];
    }
    const ListOrder order{column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder};
    QList<int> got;
    for (const int index : SortedOrder(table, order, RussianCollator()))
      got << table.Slots[index].Number;
    QCOMPARE(got, numbers);
    QLocale::setDefault(QLocale::c());
  }

  // A weight that is no number stays a proper order: after every number
  // going up, before them going down, and the other rows still sorted.
  void weightThatIsNoNumber() {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ZooTable table = MakeTable(
        {{1, "a", "", 0, 5}, {2, "b", "", 0, nan}, {3, "c", "", 0, 1}, {4, "d", "", 0, 3}});
    QList<int> up;
    QList<int> down;
    for (const int i : SortedOrder(table, {kWeightColumn, Qt::AscendingOrder}, RussianCollator()))
      up << table.Slots[i].Number;
    for (const int i : SortedOrder(table, {kWeightColumn, Qt::DescendingOrder}, RussianCollator()))
      down << table.Slots[i].Number;
    QCOMPARE(up, (QList<int>{3, 4, 1, 2}));
    QCOMPARE(down, (QList<int>{2, 1, 4, 3}));
  }

  void rowsShowWhatTheCardShows() {
    const ZooTable table = MakeTable({{12, "Кошка", "Сима", 5, 4.2}, {-1, "", "", 0, 1e-5}});
    const ListContents contents = RegisterOrderContents(table, ',');
    QCOMPARE(contents.heads, kHeads);
    QCOMPARE(contents.rows.size(), std::size_t{2});
    QCOMPARE(contents.rows[0], (QStringList{"12", "Кошка", "Сима", "5", "4,2"}));
    QCOMPARE(contents.rows[1], (QStringList{"-1", "", "", "0", "1E-5"}));
  }

  void csvSeparator_data() {
    QTest::addColumn<char>("decimal");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QChar>("separator");
    QTest::newRow("Russian, none given") << ',' << "" << QChar(';');
    QTest::newRow("English, none given") << '.' << "" << QChar(',');
    QTest::newRow("system's own") << ',' << "|" << QChar('|');
    QTest::newRow("system's own, point") << '.' << ";" << QChar(';');
    QTest::newRow("same as the decimal sign") << ',' << "," << QChar(';');
    QTest::newRow("a quote") << '.' << "\"" << QChar(',');
    QTest::newRow("a space") << '.' << " " << QChar(',');
    QTest::newRow("longer than one") << ',' << ";;" << QChar(';');
  }

  void csvSeparator() {
    QFETCH(char, decimal);
    QFETCH(QString, system);
    QFETCH(QChar, separator);
    QCOMPARE(CsvSeparator(decimal, system), separator);
  }

  void csvField_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("guard");
    QTest::addColumn<QString>("field");
    QTest::newRow("plain") << "Кошка" << true << "Кошка";
    QTest::newRow("separator") << "a;b" << true << "\"a;b\"";
    QTest::newRow("other separator") << "a,b" << true << "a,b";
    QTest::newRow("quote") << "Мурка \"вторая\"" << true << "\"Мурка \"\"вторая\"\"\"";
    QTest::newRow("spaces at the ends") << " Сима " << true << "\" Сима \"";
    QTest::newRow("space inside") << "Сима Вторая" << true << "Сима Вторая";
    QTest::newRow("formula") << "=1+2" << true << "'=1+2";
    QTest::newRow("plus") << "+7" << true << "'+7";
    QTest::newRow("minus") << "-1" << true << "'-1";
    QTest::newRow("at") << "@SUM(A1)" << true << "'@SUM(A1)";
    QTest::newRow("tab") << "\tx" << true << "'\tx";
    QTest::newRow("own apostrophe") << "'x" << true << "''x";
    QTest::newRow("formula with separator")
        << "=HYPERLINK(\"a\";\"b\")" << true << "\"'=HYPERLINK(\"\"a\"\";\"\"b\"\")\"";
    QTest::newRow("number, unguarded") << "-1" << false << "-1";
    QTest::newRow("empty") << "" << true << "";
  }

  void csvField() {
    QFETCH(QString, text);
    QFETCH(bool, guard);
    QFETCH(QString, field);
    QCOMPARE(CsvField(text, QLatin1Char(';'), guard), field);
  }

  // The exact bytes, in both regional settings.
  void csvBytes_data() {
    QTest::addColumn<char>("decimal");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("Russian")
        << ','
        << QByteArray(
               "\xEF\xBB\xBFПорядковый №;Вид животного;Кличка;Возраст;Вес, кг\r\n"
               "1;Кошка;Сима;5;4,2\r\n"
               "2;\"Кот; рыжий\";'=1+2;-3;0,35\r\n");
    QTest::newRow("English")
        << '.'
        << QByteArray(
               "\xEF\xBB\xBFПорядковый №,Вид животного,Кличка,Возраст,\"Вес, кг\"\r\n"
               "1,Кошка,Сима,5,4.2\r\n"
               "2,Кот; рыжий,'=1+2,-3,0.35\r\n");
  }

  void csvBytes() {
    QFETCH(char, decimal);
    QFETCH(QByteArray, bytes);
    const ZooTable table =
        MakeTable({{1, "Кошка", "Сима", 5, 4.2}, {2, "Кот; рыжий", "=1+2", -3, 0.35}});
    QCOMPARE(ListCsv(RegisterOrderContents(table, decimal), CsvSeparator(decimal, {})), bytes);
  }

  // Written and read back with an RFC 4180 reader, the file gives the
  // register exactly, texts with separators, quotes, spaces and formula
  // signs included.
  void csvReadsBackAsTheRegister_data() {
    QTest::addColumn<char>("decimal");
    QTest::newRow("Russian") << ',';
    QTest::newRow("English") << '.';
  }

  void csvReadsBackAsTheRegister() {
    QFETCH(char, decimal);
    const ZooTable table = MakeTable(kHardTextAnimals);
    const QChar separator = CsvSeparator(decimal, {});
    const QByteArray bytes = ListCsv(RegisterOrderContents(table, decimal), separator);
    const QList<QStringList> records = ReadCsv(bytes, separator);
    QCOMPARE(records.value(0), kHeads);
    for (const QStringList& record : records) QCOMPARE(record.size(), qsizetype{kColumnCount});
    QCOMPARE(RecordLines(TableFromCsv(records, decimal)), RecordLines(table));
    // And no text field starts with a sign a spreadsheet would run.
    for (qsizetype line = 1; line < records.size(); ++line) {
      for (const int column : {kSpeciesColumn, kNicknameColumn}) {
        const QString field = records[line][column];
        QVERIFY2(field.isEmpty() || !QStringLiteral("=+-@").contains(field[0]), qPrintable(field));
      }
    }
  }

  // What the written file holds, and what a failure to write says.
  void csvAndPdfFiles() {
    QTemporaryDir dir;
    const ListContents contents = RegisterOrderContents(MakeTable(kSortAnimals), ',');
    const QString csv = dir.filePath(QStringLiteral("Список животных.csv"));
    const QString pdf = dir.filePath(QStringLiteral("Список животных.pdf"));
    QCOMPARE(WriteListCsv(csv, contents, QLatin1Char(';')), QString());
    QCOMPARE(WriteListPdf(pdf, contents, QDate(2026, 12, 17)), QString());
    QFile csv_file(csv);
    QVERIFY(csv_file.open(QIODevice::ReadOnly));
    QCOMPARE(csv_file.readAll(), ListCsv(contents, QLatin1Char(';')));
    QFile pdf_file(pdf);
    QVERIFY(pdf_file.open(QIODevice::ReadOnly));
    QVERIFY(pdf_file.readAll().startsWith("%PDF-"));

    // A folder in the way: the reason, as a failed save of the register says it.
    const QString folder = dir.filePath(QStringLiteral("занято.pdf"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("занято.pdf")));
    const QString failure = QStringLiteral(
        "Ошибка записи файла \"занято.pdf\": это папка, а не файл. Прежний файл не изменён.");
    QCOMPARE(WriteListPdf(folder, contents, QDate(2026, 12, 17)), failure);
    QCOMPARE(WriteListCsv(folder, contents, QLatin1Char(';')), failure);
    QVERIFY(QFileInfo(folder).isDir());
  }

  // The printed pages as text: heading, date, count, every row in order on
  // one line, the heads on every page and the page numbers.
  void pdfText_data() {
    QTest::addColumn<int>("records");
    QTest::newRow("one record") << 1;
    QTest::newRow("full register") << MaxRecords;
  }

  void pdfText() {
    QFETCH(int, records);
#ifdef Q_OS_WIN
    QSKIP("pdftotext is a tool of the Linux side; under Windows the PDF's start is checked");
#endif
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty()) QFAIL("pdftotext (poppler-utils) is not installed");
    std::vector<Animal> animals;
    std::vector<QByteArray> names;
    names.reserve(static_cast<std::size_t>(records));
    for (int i = 0; i < records; ++i) {
      names.push_back(QStringLiteral("Кличка%1").arg(i + 1).toUtf8());
      animals.push_back({i + 1, i % 2 == 0 ? "Кошка" : "Ёж обыкновенный", names.back().constData(),
                         i % 20, 4.25 + i});
    }
    const ListContents contents = RegisterOrderContents(MakeTable(animals), ',');
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    QCOMPARE(WriteListPdf(pdf, contents, QDate(2026, 12, 17)), QString());
    QProcess process;
    process.start(pdftotext, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitCode(), 0);
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    const int page_count = static_cast<int>(pages.size());
    if (records == MaxRecords) QVERIFY2(page_count > 1, qPrintable(text));

    QVERIFY(pages[0].contains(QStringLiteral("База Зоопарк — список животных")));
    QVERIFY(pages[0].contains(QStringLiteral("17.12.2026")));
    QVERIFY(pages[0].contains(QStringLiteral("Всего записей: %1").arg(records)));
    const QRegularExpression heads(
        QStringLiteral("Порядковый №\\s+Вид животного\\s+Кличка\\s+"
                       "Возраст\\s+Вес, кг"));
    for (int page = 0; page < page_count; ++page) {
      QVERIFY2(heads.match(pages[page]).hasMatch(), qPrintable(QString::number(page + 1)));
      const QString footer = QStringLiteral("Страница %1 из %2").arg(page + 1).arg(page_count);
      QVERIFY2(pages[page].contains(footer), qPrintable(pages[page]));
    }
    // Each row whole on one line, and the rows in order.
    const QStringList lines = text.split(QLatin1Char('\n'));
    qsizetype last = -1;
    for (const QStringList& row : contents.rows) {
      const QRegularExpression line(
          QStringLiteral("^\\s*%1\\s+%2\\s+%3\\s+%4\\s+%5\\s*$")
              .arg(QRegularExpression::escape(row[0]), QRegularExpression::escape(row[1]),
                   QRegularExpression::escape(row[2]), QRegularExpression::escape(row[3]),
                   QRegularExpression::escape(row[4])));
      const qsizetype at = lines.indexOf(line);
      QVERIFY2(at > last, qPrintable(row.join(QLatin1Char(' '))));
      last = at;
    }
  }
};

QTEST_MAIN(ExportTest)
#include "export_test.moc"
