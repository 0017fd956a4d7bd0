// The command line's answer on POSIX systems: a program started from a
// terminal, a script or a desktop launcher always has its standard streams,
// and they carry text in the locale's encoding.
#include <QByteArray>
#include <QString>
#include <cstdio>

#include "main/command_line.h"

namespace {

void Write(const QString& text, std::FILE* stream) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
  std::fflush(stream);
}

}  // namespace

void ShowCommandLineAnswer(const CommandLineAnswer& answer) {
  Write(answer.standard_output, stdout);
  Write(answer.standard_error, stderr);
}
