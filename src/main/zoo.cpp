// Program entry: the card window, the hidden search window that reads the
// card window's register, the event loop.
#include <memory>

#include "Unit2/Unit2.h"
#include "main/main.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  // The application object outlives the windows and the try block, so that
  // an exception escaping them can still be shown in a message box.
  platform::Application app(argc, argv);
  platform::Application::QuitOnTerminationSignals();
  std::unique_ptr<TForm1> card;
  std::unique_ptr<TForm2> search;
  try {
    card = std::make_unique<TForm1>();
    Form1 = card.get();
    search = std::make_unique<TForm2>(card->Table);
    Form2 = search.get();
    Form1->show();
    QApplication::exec();
  } catch (...) {
    platform::Application::ShowCurrentException();
  }
  Form2 = nullptr;
  search.reset();
  Form1 = nullptr;
  card.reset();
  return 0;
}
