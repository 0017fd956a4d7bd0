// The card window: one animal at a time, the button bar, the menu and the
// status line.
#pragma once

#include <QMainWindow>

#include "register/zoo_table.h"
#include "ui_main.h"

class QCloseEvent;
class QLabel;

class TForm1 : public QMainWindow, private Ui::TForm1 {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);

  // The register; the search window reads it through Form1.
  ZooTable Table;

  void FormCreate();

  // Navigation: first, previous, next, last.
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  // Entry: add, delete, edit, accept, cancel.
  void Button5Click();
  void Button6Click();
  void Button7Click();
  void Button8Click();
  void Button9Click();
  // Search: shows the search window.
  void Button10Click();

  // Menu items; each runs its button's command.
  void N221Click();
  void N1Click();
  void N2Click();
  void N3Click();
  void N4Click();
  void N5Click();
  void N6Click();
  void N7Click();
  void N8Click();
  void N9Click();
  // Exit.
  void N10Click();
  // Data file: load and save.
  void N12Click();
  void N13Click();

  // Puts the record at Current on the card.
  void ShowRecord();

  // The text of the status line.
  QString StatusText() const;

 protected:
  // Closing the card window ends the program, also while the search window
  // is open.
  void closeEvent(QCloseEvent* event) override;

 private:
  // Viewing a record, entering a new one, changing the one shown.
  enum CardMode { ViewMode, AddMode, EditMode };

  void SetMode(CardMode mode);
  void SetStatus(const QString& text);
  void ShowCount();
  void ClearCard();
  void StartTyping();

  // A permanent label, not QStatusBar::showMessage, so that hovering a menu
  // item does not wipe the text.
  QLabel* StatusLine = nullptr;
};

extern TForm1* Form1;
