// The search window: lists the records of the card window's register whose
// chosen column matches a value.
#pragma once

#include <QWidget>

#include "ui_Unit2.h"

class TForm2 : public QWidget, private Ui::TForm2 {
  Q_OBJECT

 public:
  explicit TForm2(QWidget* parent = nullptr);

  // The handlers, each run by the control and event it is named after.
  void Button2Click();
  void Button1Click();
  void ComboBox1Click();
  void ComboBox1Change();
  void FormActivate();

  // Appends the result line of record i of the register to the list.
  void AddZoo(int i);

 private:
  // A change of the chooser's text by hand: picks the first column whose name
  // begins with the text typed, or puts the last picked name back.
  void ComboBox1Edited(const QString& text);

  // The chooser's text at the user's last pick; empty until the first one.
  char ColumnText[20] = {};
};

extern TForm2* Form2;
