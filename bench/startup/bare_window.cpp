// The baseline for the start-up benchmark: the smallest real Qt Widgets
// program, a main window with one button.
#include <QApplication>
#include <QMainWindow>
#include <QPushButton>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("bare"));
  window.setCentralWidget(new QPushButton(QStringLiteral("OK")));
  window.resize(389, 313);
  window.show();
  return app.exec();
}
