#include "main/main.h"

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("База Зоопарк"));
  Table.LoadInitialRecords();
}
