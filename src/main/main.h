// The card window: one animal at a time, the button bar, the menu and the
// status line.
#pragma once

#include <QMainWindow>

#include "register/zoo_table.h"

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);

  ZooTable Table;
};

extern TForm1* Form1;
