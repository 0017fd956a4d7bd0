// Program entry: the card window (which builds the search window when it is
// first needed), the event loop.
#include <memory>

#include "main/main.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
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
