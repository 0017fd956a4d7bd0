// The search window: lists the records of the register it is handed whose
// chosen column matches a value, as the README's "Searching" promises.
#pragma once

#include <QWidget>
#include <memory>

#include "register/zoo_table.h"

// The generated form stays out of this header: whoever includes it does not
// pull in ui_Unit2.h.
namespace Ui {
class TForm2;
}  // namespace Ui

class TForm2 : public QWidget {
  Q_OBJECT

 public:
  // Reads `table`, never changes it; the table must outlive the window.
  explicit TForm2(const ZooTable& table, QWidget* parent = nullptr);
  ~TForm2() override;

  // The handlers, each run by the control and event it is named after.
  void Button2Click();
  void Button1Click();
  void ComboBox1Click();
  void ComboBox1Change();
  void FormActivate();

  // Appends the result line of record i of the register to the list.
  void AddZoo(int i);

 private:
  // The controls of the form, created from Unit2.ui and owned by the window,
  // under their designer names: ui->ComboBox1, ui->Edit1, ui->Memo1.
  std::unique_ptr<Ui::TForm2> ui;

  // A change of the chooser's text by hand: picks the first column whose name
  // begins with the text typed, or puts the last picked name back.
  void ComboBox1Edited(const QString& text);

  // The chooser's text at the user's last pick; empty until the first one.
  char ColumnText[20] = {};

  const ZooTable& table_;
};

extern TForm2* Form2;
