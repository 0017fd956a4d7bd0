// The list's commands as both windows give them: print with a preview, save
// as PDF, export for a spreadsheet and import from one (the README's "The
// list of every animal, on paper and in a spreadsheet"). The file dialogs
// stay in the commands; the writing and reading themselves take a path, so
// that they run without them.
#pragma once

#include <QChar>
#include <QDate>
#include <QString>

#include "list/list_import.h"
#include "list/list_rows.h"

class QWidget;

// Qt's print preview (in Russian), from which its print dialog sends the
// pages to a printer.
void PrintList(QWidget* parent, const ListContents& contents);

// Asks for a file, proposing "Список животных.pdf" in the working folder,
// and writes the printed pages there; a failure is shown with its reason.
void SaveListPdf(QWidget* parent, const ListContents& contents);

// The same for "Список животных.csv", with the keeper's separators.
void ExportListCsv(QWidget* parent, const ListContents& contents);

// Write the file at `path`. Empty when it was written, else the message that
// tells the user why not.
QString WriteListPdf(const QString& path, const ListContents& contents, const QDate& date);
QString WriteListCsv(const QString& path, const ListContents& contents, QChar separator);

// The CSV field separator of the keeper's regional settings.
QChar KeepersCsvSeparator();

// ---- Import ----

// Asks for the CSV file to import, proposing "Список животных.csv" in the
// working folder. Empty when the user gave none.
QString AskForCsvToImport(QWidget* parent);

// Reads the file at `path` as ReadListCsv does, with the keeper's
// separators; a file that cannot be read is refused with the reason.
CsvImport ReadListCsvFile(const QString& path, const QStringList& heads);

enum class ImportAnswer { kReplace, kAppend, kCancel };

// The question «Импорт записей»: «Заменить», «Добавить в конец» or «Отмена»
// (the default, also Esc and closing the box).
ImportAnswer AskToImport(QWidget* parent, const QString& question);
