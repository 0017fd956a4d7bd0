#include "list/list_import.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "datafile/datafile.h"
#include "register/conversions.h"
#include "text/character_names.h"
#include "text/cp1251.h"
#include "text/numerals.h"

namespace {

// How many bad cells, and how many places of a character, a message names.
constexpr qsizetype kCellsNamed = 5;
constexpr qsizetype kPlacesNamed = 3;
// How many characters a message names.
constexpr std::size_t kCharactersNamed = 20;
// How many nicknames the question shows.
constexpr int kNicknamesShown = 5;

const QString kNothingChanged = QStringLiteral(" Записи не изменены.");

// "1 запись", "2 записи", "5 записей".
QString Records(qsizetype n) {
  const char* word = text::AfterNumeral(static_cast<std::size_t>(n), "запись", "записи", "записей");
  return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(word));
}

QString Quoted(const QString& file_name) {
  return QLatin1Char('"') + file_name + QLatin1Char('"');
}

// ---- Bytes to text ----

QString Decode(const QByteArray& bytes) {
  const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    // A spreadsheet's "Unicode text"; the decoder drops the mark.
    QStringDecoder decoder(bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE
                                                        : QStringConverter::Utf16BE);
    return decoder(bytes.mid(2));
  }
  // The data file's rule: mostly UTF-8 is UTF-8, anything else the
  // program's own Windows-1251.
  if (ReadsAsUtf8(view)) {
    return QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
  }
  return QString::fromStdString(text::Cp1251ToUtf8(view));
}

// ---- Rows and cells ----

struct Rows {
  std::vector<QStringList> rows;
  // The row a quote opened in and was never closed; 0 when all were.
  qsizetype unclosed_quote_row = 0;
};

// Reads rows off `text` as RFC 4180 writes them, forgiving what
// spreadsheets also write: a bare LF or CR as the row end, text after a
// closing quote. At most `most` rows.
class RowReader {
 public:
  RowReader(const QString& text, QChar separator) : text_(text), separator_(separator) {}

  Rows Read(std::size_t most) {
    Rows read;
    while (at_ < text_.size() && read.rows.size() < most) {
      read.rows.push_back(NextRow());
      if (unclosed_ != 0) {
        read.unclosed_quote_row = unclosed_;
        break;
      }
    }
    return read;
  }

 private:
  QStringList NextRow() {
    ++row_;
    QStringList cells;
    QString cell;
    bool quoted = false;  // the cell began with a quote
    while (at_ < text_.size()) {
      const QChar c = text_[at_++];
      if (c == QLatin1Char('"') && cell.isEmpty() && !quoted) {
        quoted = true;
        if (!QuotedPart(cell)) break;
      } else if (c == separator_) {
        cells << cell;
        cell.clear();
        quoted = false;
      } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
        if (c == QLatin1Char('\r') && at_ < text_.size() && text_[at_] == QLatin1Char('\n')) ++at_;
        break;
      } else {
        cell += c;
      }
    }
    cells << cell;
    return cells;
  }

  // The text up to the closing quote, doubled quotes as one. False when
  // the text ends first.
  bool QuotedPart(QString& cell) {
    while (at_ < text_.size()) {
      const QChar c = text_[at_++];
      if (c != QLatin1Char('"')) {
        cell += c;
      } else if (at_ < text_.size() && text_[at_] == QLatin1Char('"')) {
        cell += c;
        ++at_;
      } else {
        return true;
      }
    }
    unclosed_ = row_;
    return false;
  }

  const QString& text_;
  QChar separator_;
  qsizetype at_ = 0;
  qsizetype row_ = 0;
  qsizetype unclosed_ = 0;
};

bool IsBlank(const QStringList& row) {
  return std::all_of(row.begin(), row.end(),
                     [](const QString& cell) { return cell.trimmed().isEmpty(); });
}

// A head as it is compared: no spaces, no case.
QString HeadKey(const QString& head) {
  QString key;
  for (const QChar c : head) {
    if (!c.isSpace() && c != QChar(0xFEFF)) key += c;
  }
  return key.toCaseFolded();
}

// Where each of the list's columns stands in the head row; -1 where none.
std::vector<qsizetype> FindColumns(const QStringList& head_row, const QStringList& heads) {
  std::vector<qsizetype> at;
  for (const QString& head : heads) {
    const QString key = HeadKey(head);
    const auto found = std::find_if(head_row.begin(), head_row.end(),
                                    [&](const QString& cell) { return HeadKey(cell) == key; });
    at.push_back(found == head_row.end() ? -1 : found - head_row.begin());
  }
  return at;
}

qsizetype Found(const std::vector<qsizetype>& columns) {
  return std::count_if(columns.begin(), columns.end(), [](qsizetype at) { return at >= 0; });
}

// The separator that makes the head row name the most columns; the first
// of the candidates on a tie.
QChar FindSeparator(const QString& text, const QStringList& heads, QChar keepers_separator) {
  QChar best = keepers_separator;
  qsizetype most = -1;
  for (const QChar candidate : {keepers_separator, QChar(QLatin1Char(';')),
                                QChar(QLatin1Char('\t')), QChar(QLatin1Char(','))}) {
    const Rows head = RowReader(text, candidate).Read(1);
    const qsizetype found = head.rows.empty() ? 0 : Found(FindColumns(head.rows[0], heads));
    if (found > most) {
      most = found;
      best = candidate;
    }
  }
  return best;
}

// ---- Values ----

// A whole number in 32 bits; a fraction of zeros only ("5,00", as a
// spreadsheet may format it) is still one.
std::optional<std::int32_t> WholeNumber(const QString& cell) {
  static const QRegularExpression kWhole(QStringLiteral("^([+-]?\\d+)(?:[.,]0+)?$"));
  const QRegularExpressionMatch match = kWhole.match(cell.trimmed());
  if (!match.hasMatch()) return std::nullopt;
  bool ok = false;
  const qlonglong value = match.captured(1).toLongLong(&ok);
  if (!ok || value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// A weight: what the card shows (and the export writes), with a point or
// a comma or the keeper's sign, in exponent form too, and the words the
// card shows for a weight that is no finite number; digits grouped by
// spaces as a Russian spreadsheet may write them.
std::optional<double> Weight(const QString& cell, char decimal_separator) {
  QString text = cell.trimmed();
  static const QRegularExpression kGroupSpace(QStringLiteral("[ \\x{00A0}\\x{202F}]"));
  static const QRegularExpression kGrouped(
      QStringLiteral("^[+-]?\\d{1,3}(?:[ \\x{00A0}\\x{202F}]\\d{3})+(?:[.,]\\d*)?$"));
  if (kGrouped.match(text).hasMatch()) text.remove(kGroupSpace);
  const QString upper = text.toUpper();
  const bool signed_text = upper.startsWith(QLatin1Char('+')) || upper.startsWith(QLatin1Char('-'));
  const QString unsigned_part = signed_text ? upper.mid(1) : upper;
  const double sign = upper.startsWith(QLatin1Char('-')) ? -1.0 : 1.0;
  if (unsigned_part == QLatin1String("INF")) {
    return sign * std::numeric_limits<double>::infinity();
  }
  if (unsigned_part == QLatin1String("NAN")) {
    return std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
  }
  // The keeper's own sign counts only when it cannot be part of a number.
  const QChar own = QLatin1Char(decimal_separator);
  const bool own_counts = !own.isLetterOrNumber() && !own.isSpace() && own != QLatin1Char('+') &&
                          own != QLatin1Char('-');
  for (QChar& c : text) {
    if (c == QLatin1Char(',') || (own_counts && c == own)) c = QLatin1Char('.');
  }
  if (text.isEmpty() || text.count(QLatin1Char('.')) > 1) return std::nullopt;
  for (const QChar c : text) {
    if (c.unicode() >= 0x80) return std::nullopt;
  }
  const std::string ascii = text.toStdString();
  double value = 0;
  if (ScanNumber(ascii.c_str(), value) != ascii.size()) return std::nullopt;
  return value;
}

// A text as the register keeps it: the export's guard taken off, line
// breaks (which a spreadsheet cell may hold, the register not) and other
// control characters as spaces, a tab kept, composed as typing composes it.
struct StoredText {
  std::string bytes;  // Windows-1251, cut to the field
  std::vector<std::string> missing;
  bool cut = false;
};

StoredText Store(QString cell, std::size_t field_size) {
  // The export guards a text beginning with one of these with an
  // apostrophe, and a text beginning with an apostrophe with a second one:
  // an apostrophe before anything else is the keeper's own.
  static const QString kGuarded = QStringLiteral("=+-@\t\r'");
  if (cell.size() > 1 && cell[0] == QLatin1Char('\'') && kGuarded.contains(cell[1])) {
    cell.remove(0, 1);
  }
  cell.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  for (QChar& c : cell) {
    if ((c.unicode() < 0x20 && c != QLatin1Char('\t')) || c.unicode() == 0x7F) {
      c = QLatin1Char(' ');
    }
  }
  text::Cp1251Text converted =
      text::Utf8ToCp1251(cell.normalized(QString::NormalizationForm_C).toStdString());
  StoredText stored{std::move(converted.bytes), std::move(converted.missing)};
  if (stored.bytes.size() > field_size - 1) {
    stored.bytes.resize(field_size - 1);
    stored.cut = true;
  }
  return stored;
}

// ---- The records ----

QString CellName(qsizetype row, const QString& head) {
  return QStringLiteral("строка %1, столбец «%2»").arg(row).arg(head);
}

// What turning the rows into records found: the cells that hold no number
// where one belongs, the characters Windows-1251 lacks with their cells.
struct Findings {
  QStringList bad_cells;
  std::vector<std::string> missing;
  std::vector<QStringList> missing_places;
};

void NoteMissing(Findings& findings, const std::vector<std::string>& missing,
                 const QString& place) {
  for (const std::string& character : missing) {
    const auto found = std::find(findings.missing.begin(), findings.missing.end(), character);
    if (found == findings.missing.end()) {
      findings.missing.push_back(character);
      findings.missing_places.push_back({place});
    } else {
      findings.missing_places[static_cast<std::size_t>(found - findings.missing.begin())] << place;
    }
  }
}

class RecordBuilder {
 public:
  RecordBuilder(const QStringList& heads, std::vector<qsizetype> columns, char decimal_separator,
                CsvImport& import)
      : heads_(heads),
        columns_(std::move(columns)),
        decimal_separator_(decimal_separator),
        import_(import) {}

  void Add(const QStringList& cells, qsizetype row) {
    ZooRecord record{};
    record.Number = Whole(cells, row, kNumberColumn);
    Text(cells, row, kSpeciesColumn, record.Species, sizeof record.Species);
    Text(cells, row, kNicknameColumn, record.Nickname, sizeof record.Nickname);
    record.Age = Whole(cells, row, kAgeColumn);
    const QString weight = Cell(cells, kWeightColumn);
    if (const std::optional<double> value = Weight(weight, decimal_separator_)) {
      record.Weight = *value;
    } else {
      Bad(row, kWeightColumn, weight);
    }
    import_.records.push_back(record);
  }

  const Findings& Found() const { return findings_; }

 private:
  QString Cell(const QStringList& cells, int column) const {
    return cells.value(columns_[static_cast<std::size_t>(column)]);
  }

  void Bad(qsizetype row, int column, const QString& cell) {
    constexpr qsizetype kShownLength = 20;
    const QString shown =
        cell.size() > kShownLength ? cell.left(kShownLength) + QStringLiteral("…") : cell;
    findings_.bad_cells << CellName(row, heads_.value(column)) +
                               QStringLiteral(": «%1»").arg(shown);
  }

  std::int32_t Whole(const QStringList& cells, qsizetype row, int column) {
    const QString cell = Cell(cells, column);
    const std::optional<std::int32_t> value = WholeNumber(cell);
    if (!value) Bad(row, column, cell);
    return value.value_or(0);
  }

  void Text(const QStringList& cells, qsizetype row, int column, char* field, std::size_t size) {
    const StoredText stored = Store(Cell(cells, column), size);
    const QString place = CellName(row, heads_.value(column));
    NoteMissing(findings_, stored.missing, place);
    if (stored.cut) import_.cut << place;
    CopyField(field, size, stored.bytes.c_str());
  }

  const QStringList& heads_;
  std::vector<qsizetype> columns_;
  char decimal_separator_;
  CsvImport& import_;
  Findings findings_;
};

// "a; b; c и ещё 2".
QString FirstFew(const QStringList& items, qsizetype most) {
  QString text = items.mid(0, most).join(QStringLiteral("; "));
  if (items.size() > most) text += QStringLiteral(" и ещё %1").arg(items.size() - most);
  return text;
}

QString MissingColumnsMessage(const QStringList& heads, const std::vector<qsizetype>& columns,
                              const QString& file_name) {
  QStringList missing;
  QStringList all;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const QString named = QStringLiteral("«%1»").arg(heads.value(static_cast<qsizetype>(i)));
    all << named;
    if (columns[i] < 0) missing << named;
  }
  return QStringLiteral(
             "В файле %1 нет %2 %3. Первая строка файла должна называть столбцы списка: "
             "%4.")
             .arg(Quoted(file_name),
                  missing.size() == 1 ? QStringLiteral("столбца") : QStringLiteral("столбцов"),
                  missing.join(QStringLiteral(", ")), all.join(QStringLiteral(", "))) +
         kNothingChanged;
}

QString BadCellsMessage(const QStringList& cells, const QString& file_name) {
  return QStringLiteral(
             "В файле %1 не число там, где оно должно быть (порядковый номер и возраст — "
             "целые числа, вес — число): %2.")
             .arg(Quoted(file_name), FirstFew(cells, kCellsNamed)) +
         kNothingChanged;
}

QString MissingCharactersMessage(const Findings& findings, const QString& file_name) {
  std::vector<std::string> places;
  for (const QStringList& cells : findings.missing_places) {
    places.push_back(FirstFew(cells, kPlacesNamed).toStdString());
  }
  return QStringLiteral(
             "В файле %1 есть знаки, которых нет в кодировке Windows-1251: %2. Импорт "
             "отменён: исправьте текст в файле.")
             .arg(Quoted(file_name), QString::fromStdString(text::ListCharacters(
                                         findings.missing, kCharactersNamed, places))) +
         kNothingChanged;
}

QString TooManyMessage(qsizetype records, const QString& file_name) {
  return QStringLiteral("В файле %1 %2, а реестр вмещает не больше %3.")
             .arg(Quoted(file_name), Records(records), Records(MaxRecords)) +
         kNothingChanged;
}

// The records of the rows under the head row, or why there are none.
void ReadRecords(const Rows& read, const QStringList& heads, std::vector<qsizetype> columns,
                 char decimal_separator, const QString& file_name, CsvImport& import) {
  std::vector<std::pair<qsizetype, const QStringList*>> records;
  for (std::size_t i = 1; i < read.rows.size(); ++i) {
    if (!IsBlank(read.rows[i])) records.emplace_back(static_cast<qsizetype>(i) + 1, &read.rows[i]);
  }
  if (records.empty()) {
    import.refusal =
        QStringLiteral("В файле %1 нет записей: под строкой названий столбцов ничего нет.")
            .arg(Quoted(file_name)) +
        kNothingChanged;
    return;
  }
  if (records.size() > static_cast<std::size_t>(MaxRecords)) {
    import.refusal = TooManyMessage(static_cast<qsizetype>(records.size()), file_name);
    return;
  }
  RecordBuilder builder(heads, std::move(columns), decimal_separator, import);
  for (const auto& [row, cells] : records) builder.Add(*cells, row);
  if (!builder.Found().bad_cells.isEmpty()) {
    import.refusal = BadCellsMessage(builder.Found().bad_cells, file_name);
  } else if (!builder.Found().missing.empty()) {
    import.refusal = MissingCharactersMessage(builder.Found(), file_name);
  }
  if (!import.refusal.isEmpty()) {
    import.records.clear();
    import.cut.clear();
  }
}

}  // namespace

CsvImport ReadListCsv(const QByteArray& bytes, const QStringList& heads, QChar keepers_separator,
                      char decimal_separator, const QString& file_name) {
  CsvImport import;
  const QString text = Decode(bytes);
  const QChar separator = FindSeparator(text, heads, keepers_separator);
  const Rows read = RowReader(text, separator).Read(std::numeric_limits<std::size_t>::max());
  if (read.unclosed_quote_row != 0) {
    import.refusal = QStringLiteral(
                         "В файле %1 кавычка, открытая в строке %2, не закрыта до конца файла: "
                         "файл, похоже, обрезан.")
                         .arg(Quoted(file_name))
                         .arg(read.unclosed_quote_row) +
                     kNothingChanged;
    return import;
  }
  const std::vector<qsizetype> columns =
      FindColumns(read.rows.empty() ? QStringList{} : read.rows[0], heads);
  if (Found(columns) < static_cast<qsizetype>(columns.size())) {
    import.refusal = MissingColumnsMessage(heads, columns, file_name);
    return import;
  }
  ReadRecords(read, heads, columns, decimal_separator, file_name, import);
  return import;
}

QString ImportQuestionText(const CsvImport& import, const QString& file_name) {
  const auto count = static_cast<qsizetype>(import.records.size());
  QStringList nicknames;
  for (qsizetype i = 0; i < count && i < kNicknamesShown; ++i) {
    nicknames << QStringLiteral("«%1»").arg(QString::fromStdString(
        text::Cp1251ToUtf8(import.records[static_cast<std::size_t>(i)].Nickname)));
  }
  return QStringLiteral(
             "В файле %1 %2.\nКлички: %3%4.\n\n«Заменить» — в реестре будут только записи "
             "файла.\n«Добавить в конец» — записи файла встанут после записей реестра.\n\n"
             "Файл данных не изменится, пока вы не запишете данные в файл.")
      .arg(Quoted(file_name), Records(count), nicknames.join(QStringLiteral(", ")),
           count > kNicknamesShown ? QStringLiteral(" и другие") : QString());
}

bool ApplyImport(ZooTable& table, const CsvImport& import, bool append) {
  const std::size_t first = append ? static_cast<std::size_t>(std::max(table.Count, 0)) : 0;
  if (first + import.records.size() > static_cast<std::size_t>(MaxRecords)) return false;
  if (!append) table.ResetRecords();
  std::copy(import.records.begin(), import.records.end(), table.Slots + first);
  table.Count = static_cast<std::int32_t>(first + import.records.size());
  table.Current = static_cast<std::int32_t>(first);
  return true;
}

QString TooManyToAppendMessage(const ZooTable& table, const CsvImport& import) {
  return QStringLiteral(
             "В реестре %1, в файле ещё %2: вместе получилось бы %3, а реестр вмещает не "
             "больше %4.")
             .arg(Records(table.Count), Records(static_cast<qsizetype>(import.records.size())),
                  Records(table.Count + static_cast<qsizetype>(import.records.size())),
                  Records(MaxRecords)) +
         kNothingChanged;
}

QString ImportNotice(const CsvImport& import, const QString& file_name) {
  if (import.cut.isEmpty()) return {};
  return QStringLiteral(
             "Записи из файла %1 загружены, но текст длиннее поля обрезан (вид животного — "
             "не больше %2 знаков, кличка — не больше %3): %4. Проверьте эти записи, прежде чем "
             "сохранять.")
      .arg(Quoted(file_name))
      .arg(kSpeciesSize - 1)
      .arg(kNicknameSize - 1)
      .arg(FirstFew(import.cut, kCellsNamed));
}
