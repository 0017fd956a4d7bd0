// The list on paper, in a PDF and in a spreadsheet: the CSV text and the
// printed pages. No widget here; the dialogs that ask where to write are
// the windows' business.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QDate>
#include <QString>
#include <memory>

#include "list/list_rows.h"

class QPagedPaintDevice;
class QTextDocument;

// ---- CSV ----

// The field separator a spreadsheet of the keeper's region expects: the
// system's list separator where it is usable (one character that is not the
// decimal sign, a quote, a space or a line break), else ";" where the
// decimal sign is "," (Russian settings) and "," elsewhere.
QChar CsvSeparator(char decimal_separator, const QString& system_list_separator);

// True when a spreadsheet would take `text` for a formula (or for a text
// that one of our guards began): it starts with "=", "+", "-", "@", a tab,
// a carriage return or an apostrophe.
bool NeedsFormulaGuard(const QString& text);

// One field as RFC 4180 writes it: quoted when it holds the separator, a
// quote, a line break or a space at either end, quotes doubled inside. With
// `guard`, a text NeedsFormulaGuard names gets a leading apostrophe first,
// which spreadsheets show as text and never run.
QString CsvField(const QString& text, QChar separator, bool guard);

// The whole file: UTF-8 with a byte order mark (so that a spreadsheet
// opened by a double-click reads the letters right), the heads, then one
// line per row, every line ended by CR LF. Species and nickname are guarded;
// numbers and heads are written as they are.
QByteArray ListCsv(const ListContents& contents, QChar separator);

// ---- Printed pages ----

inline constexpr const char* kListTitle = "База Зоопарк — список животных";

// "Страница 2 из 5".
QString PageFooter(int page, int pages);

// The document of the pages: the heading, the date, "Всего записей: N" and
// the table, whose head row is repeated on every page.
std::unique_ptr<QTextDocument> ListDocument(const ListContents& contents, const QDate& date);

// Lays the list out on the pages of `device` (a printer or a PDF writer),
// with the page footer at the foot of each. False when the device cannot be
// painted on (a printer that failed to start).
bool PaintList(QPagedPaintDevice& device, const ListContents& contents, const QDate& date);

// The same pages as a PDF file's bytes, A4, no printer needed. Empty when
// they could not be made.
QByteArray ListPdf(const ListContents& contents, const QDate& date);
