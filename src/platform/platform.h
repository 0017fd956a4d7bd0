// The thin layer between the windows and Qt: what the windows need in a form
// Qt does not give directly. Texts cross this layer as zero-terminated
// Windows-1251 bytes in fixed buffers, the form the register keeps them in.
#pragma once

#include <QApplication>
#include <QString>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

class QComboBox;
class QDateTime;
class QIcon;
class QImage;
class QLineEdit;
class QWidget;

namespace platform {

// The program's icon, compiled into the program.
QIcon ProgramIcon();

// The PNG image at `path`, read by Qt's own PNG reader without loading an
// image format plugin; null when it cannot be read.
QImage ReadPng(const QString& path);

// The program's title, the caption of its message boxes.
QString ProgramTitle();

// Windows-1251 bytes <-> Qt text. Text is composed (NFC) first, so that a
// letter typed as a base letter and a combining mark is stored as the one
// letter; characters that Windows-1251 cannot hold become "?"; control
// characters (line breaks, tabs) become spaces, so a text always fits on
// one line of the data file.
QString FromCp1251(const char* text);
std::string ToCp1251(const QString& text);

// Puts at most size - 1 characters of text into buffer, then a terminating
// zero. size 0 writes nothing.
void ReadInto(const QString& text, char* buffer, std::size_t size);

// The characters that Windows-1251 lacks in what ReadInto would store of
// `text` into a buffer of `size`: each once, as UTF-8, in order.
std::vector<std::string> MissingCharacters(const QString& text, std::size_t size);

// The warning that names such characters and says that nothing was stored;
// `places` tells, at the same index, where each character is ("Кличка").
QString UnstorableTextMessage(const std::vector<std::string>& missing,
                              const std::vector<std::string>& places = {});

// True when every control's text can be stored in a buffer of `size` as
// typed; else shows UnstorableTextMessage, naming each character once with
// the boxes that hold it, and returns false.
bool CheckStorable(QWidget* parent, std::initializer_list<const QLineEdit*> controls,
                   std::size_t size);

// A control's text into a fixed buffer, at most size - 1 characters.
void GetText(const QLineEdit* control, char* buffer, std::size_t size);
void GetText(const QComboBox* control, char* buffer, std::size_t size);

// Sets a control's text from Windows-1251 bytes, leaving it alone when the
// control shows that text already; either way the box then shows the text
// from its start, as a record's text is shown.
void SetText(QLineEdit* control, const char* text);
void SetText(QComboBox* control, const char* text);

// The decimal separator of the user's regional settings, read at each call;
// "." when it is not a single Windows-1251 character.
char DecimalSeparator();

// The list separator of the user's regional settings (Windows
// LOCALE_SLIST), the field separator a spreadsheet there expects; empty
// where the system keeps none (Linux), and the caller decides from the
// decimal separator.
QString ListSeparator();

// Modal confirmation: a question icon, the buttons "OK" and "Cancel", OK the
// default and Esc answering Cancel, centred on the screen. True for OK.
bool Confirm(QWidget* parent, const QString& text, const QString& caption);

// Modal message with the error icon and the program's title as caption.
void ShowError(QWidget* parent, const QString& text);

// Modal message with the warning icon and the program's title as caption:
// a command was refused and nothing changed.
void ShowWarning(QWidget* parent, const QString& text);

// When something happened, as the keeper reads it: "18 декабря 2026 в
// 09:12:03", in local time.
QString MomentText(const QDateTime& moment);

// Moves a window so that it is centred on its screen. Before a window manager
// has framed it, the client area is what gets centred.
void CentreOnScreen(QWidget* window);

// The application object: an exception that escapes an event handler is
// shown in an error message box and the program goes on with the next event.
class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  // When the system asks the program to end (on Linux SIGTERM from the
  // session ending or `kill`, and SIGINT from Ctrl+C; on Windows the window
  // messages Qt handles itself), the event loop ends as on the exit command,
  // so the program returns 0 after closing its windows instead of dying
  // inside whatever it was doing.
  static void QuitOnTerminationSignals();

  // Shows the exception that is being handled (call inside a catch block).
  static void ShowCurrentException();
};

}  // namespace platform
