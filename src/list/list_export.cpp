/*
 * Turns ListContents into CSV bytes or into painted pages, touching no file. For CSV, each field
 * is guarded, then quoted, then joined into lines. For paper, ListDocument builds a text document,
 * PaintList lays it out for the device and draws it page by page with footers, and ListPdf runs
 * PaintList on a PDF writer over a memory buffer. The date is handed in by the caller, so the same
 * input gives the same text on the pages. A failed painting comes back as false, or as empty bytes
 * from ListPdf.
 */
#include "list/list_export.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

// ---- CSV ----

QChar CsvSeparator(char decimal_separator, const QString& system_list_separator) {
  if (system_list_separator.size() == 1) {
    const QChar candidate = system_list_separator[0];
    // The separator must differ from the decimal sign, or a weight such as 12,5 would need quotes
    // in every row. With "," for both, the fallback below gives ";". A tab counts as a space here
    // and is refused too.
    if (candidate != QLatin1Char(decimal_separator) && candidate != QLatin1Char('"') &&
        !candidate.isSpace() && candidate.isPrint()) {
      return candidate;
    }
  }
  return decimal_separator == ',' ? QLatin1Char(';') : QLatin1Char(',');
}

bool NeedsFormulaGuard(const QString& text) {
  // The apostrophe is here too: a text that begins with one of its own gets
  // a second, so that a reader strips exactly one leading apostrophe from
  // every guarded text and gets the text back whatever it held.
  static const QString kStarts = QStringLiteral("=+-@\t\r'");
  // The empty text is ruled out first, since text[0] needs at least one character.
  return !text.isEmpty() && kStarts.contains(text[0]);
}

QString CsvField(const QString& text, QChar separator, bool guard) {
  // The guard goes on before the quoting is decided, so it ends up inside the quotes: with ";" as
  // separator, -a;b becomes "'-a;b". A leading tab then stands behind the apostrophe and no longer
  // calls for quotes by itself.
  QString field = guard && NeedsFormulaGuard(text) ? QLatin1Char('\'') + text : text;
  const bool quote = field.contains(separator) || field.contains(QLatin1Char('"')) ||
                     field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r')) ||
                     (!field.isEmpty() && (field.front().isSpace() || field.back().isSpace()));
  if (!quote) return field;
  // Inner quotes are doubled before the outer pair is added, or that pair would be doubled as
  // well: a"b becomes "a""b".
  field.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + field + QLatin1Char('"');
}

namespace {

QString CsvLine(const QStringList& fields, QChar separator, bool guard_texts) {
  QStringList written;
  for (qsizetype column = 0; column < fields.size(); ++column) {
    // Only the free texts are guarded. An apostrophe before a negative number would make a
    // spreadsheet read it as text.
    const bool text_column = column == kSpeciesColumn || column == kNicknameColumn;
    written << CsvField(fields[column], separator, guard_texts && text_column);
  }
  return written.join(separator) + QStringLiteral("\r\n");
}

}  // namespace

QByteArray ListCsv(const ListContents& contents, QChar separator) {
  QString text = CsvLine(contents.heads, separator, false);
  for (const QStringList& row : contents.rows) text += CsvLine(row, separator, true);
  return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

// ---- Printed pages ----

QString PageFooter(int page, int pages) {
  return QStringLiteral("Страница %1 из %2").arg(page).arg(pages);
}

namespace {

constexpr qreal kBodyPoints = 10;
constexpr qreal kTitlePoints = 14;

void InsertParagraph(QTextCursor& cursor, const QString& text, qreal points, bool bold) {
  QTextCharFormat format;
  format.setFontPointSize(points);
  format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
  QTextBlockFormat block;
  block.setBottomMargin(points / 2);
  // A new document already has one empty block: the first text goes there.
  if (cursor.atStart() && cursor.block().length() == 1) {
    // insertBlock here would leave the document's first block empty, as a blank line above the
    // title.
    cursor.setBlockFormat(block);
    cursor.setBlockCharFormat(format);
  } else {
    cursor.insertBlock(block, format);
  }
  cursor.insertText(text, format);
}

void FillCell(QTextTable* table, int row, int column, const QString& text, bool head) {
  QTextCursor cell = table->cellAt(row, column).firstCursorPosition();
  QTextBlockFormat block;
  // Numbers line up on their last digit, as in a ledger.
  const bool number = column == kNumberColumn || column == kAgeColumn || column == kWeightColumn;
  block.setAlignment(number && !head ? Qt::AlignRight : Qt::AlignLeft);
  cell.setBlockFormat(block);
  QTextCharFormat format;
  format.setFontPointSize(kBodyPoints);
  format.setFontWeight(head ? QFont::Bold : QFont::Normal);
  cell.insertText(text, format);
}

}  // namespace

std::unique_ptr<QTextDocument> ListDocument(const ListContents& contents, const QDate& date) {
  auto document = std::make_unique<QTextDocument>();
  // The margins come from the device's page layout; a margin of the document's own would be added
  // to them.
  document->setDocumentMargin(0);
  QTextCursor cursor(document.get());
  InsertParagraph(cursor, QString::fromUtf8(kListTitle), kTitlePoints, true);
  InsertParagraph(cursor,
                  QStringLiteral("Дата: %1").arg(date.toString(QStringLiteral("dd.MM.yyyy"))),
                  kBodyPoints, false);
  InsertParagraph(cursor, QStringLiteral("Всего записей: %1").arg(contents.rows.size()),
                  kBodyPoints, false);

  QTextTableFormat format;
  format.setHeaderRowCount(1);
  format.setCellPadding(3);
  format.setCellSpacing(0);
  format.setBorderCollapse(true);
  // Lengths of a document are pixels at 96 per inch, scaled to the device
  // it is laid out for: one pixel, a quarter of a millimetre on paper.
  format.setBorder(1);
  format.setBorderBrush(Qt::black);
  format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
  // One row more than the records, for the heads. An empty list still gets a table with its head
  // row.
  const int rows = static_cast<int>(contents.rows.size()) + 1;
  QTextTable* table = cursor.insertTable(rows, kListColumnCount, format);
  for (int column = 0; column < kListColumnCount && column < contents.heads.size(); ++column) {
    FillCell(table, 0, column, contents.heads[column], true);
  }
  for (int row = 1; row < rows; ++row) {
    const QStringList& texts = contents.rows[static_cast<std::size_t>(row - 1)];
    // Both bounds matter: a short row leaves its last cells empty, and texts beyond the table's
    // columns are dropped.
    for (int column = 0; column < kListColumnCount && column < texts.size(); ++column) {
      FillCell(table, row, column, texts[column], false);
    }
  }
  return document;
}

bool PaintList(QPagedPaintDevice& device, const ListContents& contents, const QDate& date) {
  QPainter painter;
  if (!painter.begin(&device)) return false;
  const std::unique_ptr<QTextDocument> document = ListDocument(contents, date);
  // Laid out for the device itself, so that points are points on paper.
  document->documentLayout()->setPaintDevice(&device);
  QFont footer_font = document->defaultFont();
  footer_font.setPointSizeF(kBodyPoints);
  const QFontMetricsF metrics(footer_font, &device);
  // The area inside the margins, in device pixels. Only its width and height are used, since the
  // drawing below counts from the painter's origin.
  const QRectF paper = device.pageLayout().paintRectPixels(device.logicalDpiX());
  const qreal footer_height = metrics.height() * 2;
  const QSizeF body(paper.width(), paper.height() - footer_height);
  // Must come before pageCount(), which depends on it. With 1000 pixels of height and a font
  // height of 20, the footer takes 40 and each page of the document 960.
  document->setPageSize(body);

  const int pages = document->pageCount();
  for (int page = 0; page < pages; ++page) {
    // painter.begin() has already opened the first page, so a new one is asked for only from the
    // second on; otherwise the output would start with a blank sheet.
    if (page > 0 && !device.newPage()) return false;
    const QRectF view(0, page * body.height(), body.width(), body.height());
    painter.save();
    // Pages lie one below the other in the document. With a body height of 960, the third (page =
    // 2) begins at 1920 and is moved up by that much, so that it is drawn at the top of the sheet.
    painter.translate(0, -view.top());
    // Set after the shift, so it is in the document's coordinates, like context.clip. It keeps
    // what belongs to the neighbouring pages out of the footer's strip.
    painter.setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    document->documentLayout()->draw(&painter, context);
    // Undoes the shift and the clip; the footer is placed from the top of the sheet and lies
    // outside the clipped body.
    painter.restore();
    painter.setFont(QFont(footer_font, &device));
    painter.drawText(QRectF(0, body.height(), body.width(), footer_height),
                     Qt::AlignHCenter | Qt::AlignBottom, PageFooter(page + 1, pages));
  }
  // Ending the painter finishes the output, so its result counts as part of the success.
  return painter.end();
}

QByteArray ListPdf(const ListContents& contents, const QDate& date) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  {
    // The writer lives in a block of its own, so that it is gone before `bytes` is returned. The
    // buffer is declared outside, since the writer needs it for its whole life.
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Left, top, right, bottom: A4 of 210 by 297 mm leaves 175 by 267 mm for the body and the
    // footer together.
    writer.setPageMargins(QMarginsF(20, 15, 15, 15), QPageLayout::Millimeter);
    writer.setTitle(QString::fromUtf8(kListTitle));
    writer.setCreator(QStringLiteral("База Зоопарк"));
    if (!PaintList(writer, contents, date)) return {};
  }
  return bytes;
}
