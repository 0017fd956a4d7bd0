// The command line's answer on Windows. zoo.exe is a windowed program: when
// it is started from Explorer, a shortcut or cmd.exe, it has no standard
// streams at all (cmd.exe neither waits for a windowed program nor lends it
// its console), and text written there would go nowhere. So it shows the
// answer in a message box then, as windowed Windows programs do. Only when a
// stream was handed over (redirected to a file or a pipe, or a console's) is
// the text written there.
#include "main/command_line_windows.h"

#include <windows.h>

#include <QByteArray>
#include <QString>
#include <string>

#include "platform/platform.h"

namespace {

// Writes `text` to the standard stream `which`. False when the program has
// no such stream; a stream that fails to take the text counts as shown, as
// it would on any other system.
bool WriteToStream(DWORD which, const QString& text) {
  HANDLE stream = GetStdHandle(which);
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  DWORD mode = 0;
  if (GetConsoleMode(stream, &mode)) {
    // A console shows UTF-16 text whatever its code page.
    const std::wstring wide = text.toStdWString();
    WriteConsoleW(stream, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return true;
  }
  // A file or a pipe gets UTF-8: the one encoding that holds the Russian
  // text on a Windows of any language, and that Notepad recognises.
  const QByteArray bytes = text.toUtf8();
  WriteFile(stream, bytes.constData(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  return true;
}

}  // namespace

UINT CommandLineBoxStyle(const CommandLineAnswer& answer) {
  return MB_OK | (answer.exit_code == 0 ? MB_ICONINFORMATION : MB_ICONERROR);
}

void ShowCommandLineAnswer(const CommandLineAnswer& answer) {
  QString unshown;
  if (!answer.standard_output.isEmpty() &&
      !WriteToStream(STD_OUTPUT_HANDLE, answer.standard_output)) {
    unshown += answer.standard_output;
  }
  if (!answer.standard_error.isEmpty() && !WriteToStream(STD_ERROR_HANDLE, answer.standard_error)) {
    unshown += answer.standard_error;
  }
  if (unshown.isEmpty()) return;
  const std::wstring text = unshown.trimmed().toStdWString();
  const std::wstring title = platform::ProgramTitle().toStdWString();
  MessageBoxW(nullptr, text.c_str(), title.c_str(), CommandLineBoxStyle(answer));
}
