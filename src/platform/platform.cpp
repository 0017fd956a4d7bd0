#include "platform/platform.h"

#include <QComboBox>
#include <QDateTime>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "platform/program_style.h"
#include "text/character_names.h"
#include "text/cp1251.h"

namespace platform {

void CentreOnScreen(QWidget* window) {
  QScreen* screen = window->screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  window->adjustSize();
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

QImage ReadPng(const QString& path) {
  // Qt reads PNG itself. Left to guess, it would load every image format
  // plugin to ask each one whether it knows the file: a cost at every start.
  QImageReader reader(path, "png");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

QIcon ProgramIcon() {
  return QIcon(QPixmap::fromImage(ReadPng(QStringLiteral(":/icons/zoo.png"))));
}

QString ProgramTitle() {
  return QStringLiteral("База Зоопарк");
}

namespace {

// A text as it is stored: composed, so that a letter typed or pasted as a
// base letter and a combining mark (е and a breve for й) is the one letter
// Windows-1251 has; control characters (line breaks, tabs) as spaces, so
// that it fits on one line of the data file; at most `most` characters.
// Cut before composing as well, so that a huge text is not composed whole,
// but with room for a few marks on each letter kept.
std::string AsStored(const QString& text, qsizetype most) {
  constexpr qsizetype kMostPerLetter = 4;
  QString one_line =
      text.left(most * kMostPerLetter).normalized(QString::NormalizationForm_C).left(most);
  for (QChar& c : one_line) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
  }
  return one_line.toStdString();
}

// At most size - 1 characters, the most a buffer of `size` holds.
qsizetype MostFor(std::size_t size) {
  return static_cast<qsizetype>(size - 1);
}

}  // namespace

QString FromCp1251(const char* text) {
  if (text == nullptr) return {};
  return QString::fromStdString(text::Cp1251ToUtf8(text));
}

std::string ToCp1251(const QString& text) {
  return text::Utf8ToCp1251(AsStored(text, text.size())).bytes;
}

std::vector<std::string> MissingCharacters(const QString& text, std::size_t size) {
  if (size == 0) return {};
  return text::Utf8ToCp1251(AsStored(text, MostFor(size))).missing;
}

QString UnstorableTextMessage(const std::vector<std::string>& missing,
                              const std::vector<std::string>& places) {
  constexpr std::size_t kMostNamed = 20;
  return QStringLiteral(
             "В тексте есть знаки, которых нет в кодировке Windows-1251: %1. Запись не "
             "сохранена: исправьте текст или отмените изменения.")
      .arg(QString::fromStdString(text::ListCharacters(missing, kMostNamed, places)));
}

namespace {

// What a box is called for the user: the text of the label beside it (its
// buddy), else its accessible name.
QString BoxName(const QLineEdit* control) {
  // The label the user sees beside the box; a box without one may still
  // carry a name for screen readers.
  if (const QWidget* window = control->window(); window != nullptr) {
    for (const QLabel* label : window->findChildren<QLabel*>()) {
      if (label->buddy() == control) return QString(label->text()).remove(QLatin1Char('&'));
    }
  }
  return control->accessibleName();
}

}  // namespace

bool CheckStorable(QWidget* parent, std::initializer_list<const QLineEdit*> controls,
                   std::size_t size) {
  // Each character once, in the order found, with every box that holds it.
  std::vector<std::string> missing;
  std::vector<QStringList> boxes;
  for (const QLineEdit* control : controls) {
    const QString name = BoxName(control);
    for (std::string& character : MissingCharacters(control->text(), size)) {
      const auto found = std::find(missing.begin(), missing.end(), character);
      const auto index = static_cast<std::size_t>(found - missing.begin());
      if (found == missing.end()) {
        missing.push_back(std::move(character));
        boxes.emplace_back();
      }
      if (!name.isEmpty()) boxes[index] << name;
    }
  }
  if (missing.empty()) return true;
  std::vector<std::string> places;
  for (const QStringList& names : boxes) {
    places.push_back(names.join(QStringLiteral(", ")).toStdString());
  }
  ShowWarning(parent, UnstorableTextMessage(missing, places));
  return false;
}

void ReadInto(const QString& text, char* buffer, std::size_t size) {
  if (size == 0) return;
  // One Windows-1251 byte a character.
  std::string bytes = text::Utf8ToCp1251(AsStored(text, MostFor(size))).bytes;
  std::size_t length = bytes.size() < size - 1 ? bytes.size() : size - 1;
  std::memcpy(buffer, bytes.data(), length);
  buffer[length] = '\0';
}

void GetText(const QLineEdit* control, char* buffer, std::size_t size) {
  ReadInto(control->text(), buffer, size);
}

void GetText(const QComboBox* control, char* buffer, std::size_t size) {
  ReadInto(control->currentText(), buffer, size);
}

void SetText(QLineEdit* control, const char* text) {
  QString value = FromCp1251(text);
  if (control->text() != value) control->setText(value);
  // Qt leaves the cursor behind the last character, so a text wider than
  // the box would show only its end; a box shows a text from its start.
  control->home(false);
}

void SetText(QComboBox* control, const char* text) {
  QString value = FromCp1251(text);
  if (control->currentText() != value) control->setEditText(value);
}

char DecimalSeparator() {
  QString point = QLocale().decimalPoint();
  if (point.size() != 1) return '.';
  std::string byte = ToCp1251(point);
  if (byte.size() != 1 || byte[0] == '?' || static_cast<unsigned char>(byte[0]) < 0x20) return '.';
  return byte[0];
}

bool Confirm(QWidget* parent, const QString& text, const QString& caption) {
  QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, parent);
  QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  QPushButton* cancel = box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  box.setDefaultButton(ok);
  box.setEscapeButton(cancel);
  CentreOnScreen(&box);
  box.exec();
  return box.clickedButton() == ok;
}

namespace {

void ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& text) {
  QMessageBox box(icon, ProgramTitle(), text, QMessageBox::Ok, parent);
  CentreOnScreen(&box);
  box.exec();
}

}  // namespace

void ShowError(QWidget* parent, const QString& text) {
  ShowMessage(parent, QMessageBox::Critical, text);
}

void ShowWarning(QWidget* parent, const QString& text) {
  ShowMessage(parent, QMessageBox::Warning, text);
}

QString MomentText(const QDateTime& moment) {
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  return russian.toString(moment.toLocalTime(), QStringLiteral("d MMMM yyyy 'в' HH:mm:ss"));
}

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
#ifndef Q_OS_WIN
  // Where Qt's image format plugins are libraries of their own, the first
  // window is drawn without loading them. (On Windows Qt is linked into the
  // program, plugins and all.) setStyle makes the application the style's
  // owner, which the static analysis cannot know.
  setStyle(new ProgramStyle);  // NOLINT(clang-analyzer-cplusplus.NewDeleteLeaks)
#endif
  // The windows are laid out for Tahoma, which Linux rarely has. Its usual
  // stand-in there, DejaVu Sans, is too wide for the card's labels; a
  // condensed face of about Tahoma's width keeps them whole.
  QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans Condensed"),
                                                        QStringLiteral("Liberation Sans Narrow")});
  // Every window, message boxes included, shows the program's icon; Wayland
  // compositors match the windows to the menu entry by this name.
  setWindowIcon(ProgramIcon());
  setDesktopFileName(QStringLiteral("zoo"));
}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ShowCurrentException();
  }
  return false;
}

void Application::ShowCurrentException() {
  QString message;
  try {
    throw;
  } catch (const std::exception& e) {
    // The program's own messages are UTF-8 on every system; the C++
    // library's are ASCII. (Windows' 8-bit code page would garble the first.)
    message = QString::fromUtf8(e.what());
  } catch (...) {
    // An exception of no known kind is shown with an empty message.
  }
  ShowError(QApplication::activeWindow(), message);
}

}  // namespace platform
