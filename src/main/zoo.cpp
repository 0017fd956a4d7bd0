// Program entry: the card window, the hidden search window, the event loop.
#include "Unit2/Unit2.h"
#include "main/main.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  try {
    platform::Application app(argc, argv);
    Form1 = new TForm1;
    Form2 = new TForm2;
    Form1->show();
    app.exec();
    delete Form2;
    delete Form1;
  } catch (...) {
    platform::Application::ShowCurrentException();
  }
  return 0;
}
