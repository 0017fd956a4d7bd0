/*
 * Carries out the list's commands between the user and the code that makes or parses the bytes.
 * The print, PDF and export commands take ready ListContents; the last two ask for a path, pass it
 * to a Write function and show the message that comes back, where an empty string means success or
 * a cancelled dialog. Import is split into separate steps: asking for the file, reading it into a
 * CsvImport, and asking whether to replace or append. Nothing here changes the register, so the
 * caller applies the answer.
 */
#include "list/list_commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTranslator>
#include <cerrno>

#include "datafile/datafile.h"
#include "list/list_export.h"
#include "platform/platform.h"

namespace {

// Qt's own dialogs (the print preview, the print dialog, the file dialog)
// speak Russian while one of the list's commands runs, as the rest of the
// program does. Only then: the program's own message boxes name their
// buttons themselves.
class QtRussianTexts {
 public:
  QtRussianTexts() {
    // The translation built into the program is tried first, then the one in Qt's own folder. With
    // neither, installed_ stays false and the dialogs keep the language they had.
    if (translator_.load(QStringLiteral(":/translations/qtbase_ru.qm")) ||
        translator_.load(QStringLiteral("qtbase_ru"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      installed_ = QCoreApplication::installTranslator(&translator_);
    }
  }
  ~QtRussianTexts() {
    if (installed_) QCoreApplication::removeTranslator(&translator_);
  }
  // The application holds the address of translator_ while it is installed, so the object must
  // stay where it was made. Each command declares it first, so that it is destroyed after the
  // dialogs that use it.
  QtRussianTexts(const QtRussianTexts&) = delete;
  QtRussianTexts& operator=(const QtRussianTexts&) = delete;

 private:
  QTranslator translator_;
  bool installed_ = false;
};

// Returns an empty string on success, else the text for the user. The length is passed along with
// the bytes, because a PDF may hold zero bytes that would end a plain C string.
QString WriteBytes(const QString& path, const QByteArray& bytes) {
  const DataFileResult result =
      WriteWholeFile(path.toUtf8().constData(), std::string_view(bytes.constData(), bytes.size()));
  if (result.ok) return {};
  // The same words as a failed save of the register: the safe save leaves
  // an older file of that name as it was.
  const QByteArray name = QDir::toNativeSeparators(QFileInfo(path).fileName()).toUtf8();
  return QString::fromStdString(
      SaveFailureMessage(result, std::string_view(name.constData(), name.size())));
}

// The file dialog, proposing `name` in the working folder. Empty when the
// user gave no file.
QString AskForFile(QWidget* parent, const QString& caption, const QString& name,
                   const QString& filter) {
  return QFileDialog::getSaveFileName(parent, caption, QDir::current().filePath(name), filter);
}

// Takes the result of a Write function as it is: an empty message is a success and shows nothing.
void ShowFailure(QWidget* parent, const QString& message) {
  if (!message.isEmpty()) platform::ShowError(parent, message);
}

}  // namespace

void PrintList(QWidget* parent, const ListContents& contents) {
  const QtRussianTexts russian;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QString::fromUtf8(kListTitle));
  QPrintPreviewDialog preview(&printer, parent);
  preview.setWindowTitle(QStringLiteral("Печать списка"));
  // Taken once, so that pages painted again after midnight still carry the same date.
  const QDate today = QDate::currentDate();
  // The preview asks for the pages again when its settings change, so the painting must be
  // repeatable. Holding `contents` by reference is enough, since exec() returns only after the
  // dialog is closed.
  QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                   [&contents, today](QPrinter* target) { PaintList(*target, contents, today); });
  preview.exec();
}

void SaveListPdf(QWidget* parent, const ListContents& contents) {
  const QtRussianTexts russian;
  const QString path =
      AskForFile(parent, QStringLiteral("Сохранить список в PDF"),
                 QStringLiteral("Список животных.pdf"), QStringLiteral("PDF (*.pdf)"));
  if (!path.isEmpty()) ShowFailure(parent, WriteListPdf(path, contents, QDate::currentDate()));
}

void ExportListCsv(QWidget* parent, const ListContents& contents) {
  const QtRussianTexts russian;
  const QString path =
      AskForFile(parent, QStringLiteral("Экспорт списка в CSV"),
                 QStringLiteral("Список животных.csv"), QStringLiteral("CSV (*.csv)"));
  if (!path.isEmpty()) ShowFailure(parent, WriteListCsv(path, contents, KeepersCsvSeparator()));
}

QString WriteListPdf(const QString& path, const ListContents& contents, const QDate& date) {
  const QByteArray bytes = ListPdf(contents, date);
  // Checked before WriteBytes, so when the pages could not be made an existing file at `path` is
  // not replaced by an empty one.
  if (bytes.isEmpty()) {
    return QStringLiteral("Не удалось составить страницы списка для файла \"%1\".")
        .arg(QDir::toNativeSeparators(QFileInfo(path).fileName()));
  }
  return WriteBytes(path, bytes);
}

QString WriteListCsv(const QString& path, const ListContents& contents, QChar separator) {
  return WriteBytes(path, ListCsv(contents, separator));
}

QChar KeepersCsvSeparator() {
  return CsvSeparator(platform::DecimalSeparator(), platform::ListSeparator());
}

QString AskForCsvToImport(QWidget* parent) {
  const QtRussianTexts russian;
  return QFileDialog::getOpenFileName(
      parent, QStringLiteral("Импорт списка из CSV"),
      QDir::current().filePath(QStringLiteral("Список животных.csv")),
      QStringLiteral("CSV (*.csv);;Все файлы (*)"));
}

namespace {

// Why the file cannot be read, in the words a failed load of the register
// uses; 0 when it can be.
int UnreadableReason(const QFileInfo& file) {
  // The order gives the most telling reason: a missing file also fails isFile(), and so does a
  // folder, so both are tested before the general EINVAL. A file of exactly kCsvReadLimit bytes
  // still passes.
  if (!file.exists()) return ENOENT;
  if (file.isDir()) return EISDIR;
  if (!file.isFile()) return EINVAL;
  if (!file.isReadable()) return EACCES;
  if (file.size() > kCsvReadLimit) return EFBIG;
  return 0;
}

}  // namespace

CsvImport ReadListCsvFile(const QString& path, const QStringList& heads) {
  const QFileInfo info(path);
  const QString name = QDir::toNativeSeparators(info.fileName());
  int reason = UnreadableReason(info);
  QFile file(path);
  QByteArray bytes;
  if (reason == 0) {
    if (file.open(QIODevice::ReadOnly)) bytes = file.read(kCsvReadLimit + 1);
    // A failed open and a read that broke off both become EIO, so a part of a file is never parsed
    // as if it were the whole.
    if (!file.isOpen() || file.error() != QFileDevice::NoError) reason = EIO;
  }
  // A refusal carries no records, only the message. ReadListCsv reports its own refusals through
  // the same field, so the caller has one thing to check.
  if (reason != 0) {
    CsvImport refused;
    refused.refusal = QStringLiteral("Ошибка открытия файла \"%1\": %2. Записи не изменены.")
                          .arg(name, QString::fromStdString(FailureReason(reason)));
    return refused;
  }
  return ReadListCsv(bytes, heads, KeepersCsvSeparator(), platform::DecimalSeparator(), name);
}

ImportAnswer AskToImport(QWidget* parent, const QString& question) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Импорт записей"), question,
                  QMessageBox::NoButton, parent);
  QPushButton* replace = box.addButton(QStringLiteral("Заменить"), QMessageBox::AcceptRole);
  QPushButton* append = box.addButton(QStringLiteral("Добавить в конец"), QMessageBox::AcceptRole);
  QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
  // Enter by habit changes nothing.
  box.setDefaultButton(cancel);
  // Named outright, so that Esc and closing the box count as a click on this button and end in
  // kCancel below.
  box.setEscapeButton(cancel);
  platform::CentreOnScreen(&box);
  box.exec();
  // Both accepting buttons have the same role, so only the button itself tells replace from
  // append. Whatever else ended the box is a cancel.
  if (box.clickedButton() == replace) return ImportAnswer::kReplace;
  if (box.clickedButton() == append) return ImportAnswer::kAppend;
  return ImportAnswer::kCancel;
}
