// Program entry: the command line, the card window (which builds the search
// window when it is first needed), the event loop.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <memory>

#include "main/command_line.h"
#include "main/main.h"
#include "platform/platform.h"

namespace {

void Write(const QString& text, std::FILE* stream) {
  const QByteArray bytes = text.toLocal8Bit();
  std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
  std::fflush(stream);
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version are answered before the application object loads a
  // platform plugin, so that they work without a display.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const CommandLineAnswer answer = ReadCommandLine(arguments);
  if (!answer.run_program) {
    Write(answer.standard_output, stdout);
    Write(answer.standard_error, stderr);
    return answer.exit_code;
  }

  // The application object outlives the windows and the try block, so that
  // an exception escaping them can still be shown in a message box.
  platform::Application app(argc, argv);
  platform::Application::QuitOnTerminationSignals();
  std::unique_ptr<TForm1> card;
  try {
    // The card window builds the search window the first time it is shown.
    card = std::make_unique<TForm1>();
    Form1 = card.get();
    Form1->show();
    QApplication::exec();
  } catch (...) {
    platform::Application::ShowCurrentException();
  }
  Form1 = nullptr;
  card.reset();
  return 0;
}
