// Program entry: the command line, the card window (which builds the search
// window when it is first needed), the event loop.
#include <QString>
#include <QStringList>
#include <memory>

#include "main/command_line.h"
#include "main/main.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  // --help and --version are answered before the application object loads a
  // platform plugin, so that they work without a display.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const CommandLineAnswer answer = ReadCommandLine(arguments);
  if (!answer.run_program) {
    ShowCommandLineAnswer(answer);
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
