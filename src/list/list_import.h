// The list brought back from a spreadsheet: what the CSV export writes, in
// either regional setting, and what a Russian keeper's spreadsheet saves.
// No widget here; asking for the file and whether to replace or append is
// the windows' business.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <vector>

#include "register/zoo_table.h"

// A file larger than this is not read: fifty records of a spreadsheet with
// many more columns than the list's still take far less.
inline constexpr qint64 kCsvReadLimit = qint64{4} << 20;

// What a CSV file gives the register.
struct CsvImport {
  // The records, in the file's order, as the register keeps them.
  std::vector<ZooRecord> records;
  // Why nothing can be imported, in the words the keeper reads; empty when
  // the records can be.
  QString refusal;
  // The cells whose text was longer than its field and was cut:
  // "строка 4, столбец «Кличка»".
  QStringList cut;
};

// Reads the bytes of a CSV file.
// - Encoding: UTF-16 with its byte order mark, else UTF-8 (a byte order
//   mark dropped) when the data file's reader would take the bytes for
//   UTF-8, else Windows-1251.
// - Separator: whichever of the keeper's own (`keepers_separator`), ";",
//   tab and "," makes the head row name the most of the list's columns.
// - Quotes as RFC 4180 writes them; CR LF, LF or CR end a row outside
//   quotes; a row with every cell empty is skipped, yet counted, so that a
//   row is named by the number a spreadsheet gives it (the head row is 1).
// - Columns by their heads, `heads` being the list's five, in any order,
//   spaces and case aside; other columns are ignored.
// - Numbers and ages must be whole numbers, weights numbers with a decimal
//   point, comma or `decimal_separator`; texts lose the apostrophe the
//   export puts before what a spreadsheet would run, and a line break in
//   them becomes a space.
// `file_name` names the file in the messages.
CsvImport ReadListCsv(const QByteArray& bytes, const QStringList& heads, QChar keepers_separator,
                      char decimal_separator, const QString& file_name);

// The question before anything changes: how many records the file holds
// and the first few nicknames.
QString ImportQuestionText(const CsvImport& import, const QString& file_name);

// Puts the import's records into `table`, in place of its records or
// (`append`) after them, the record shown being the first of them. False,
// and `table` unchanged, when the register would hold more than MaxRecords.
bool ApplyImport(ZooTable& table, const CsvImport& import, bool append);

// Why an append was refused: how many records there would be, and the limit.
QString TooManyToAppendMessage(const ZooTable& table, const CsvImport& import);

// The notice after an import that cut texts, naming the cells; empty when
// nothing was cut.
QString ImportNotice(const CsvImport& import, const QString& file_name);
