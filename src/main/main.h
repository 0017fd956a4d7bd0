// The card window: one animal at a time, the button bar, the menu and the
// status line.
#pragma once

#include <QMainWindow>
#include <QPointer>

#include "register/zoo_table.h"

class QAction;
class QCloseEvent;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QStatusBar;
class TForm2;

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The register; the search window is handed it to read.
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
  // The controls of the form, created from main.ui and owned by the window.
  QAction* N12 = nullptr;
  QAction* N13 = nullptr;
  QAction* N221 = nullptr;
  QAction* N1 = nullptr;
  QAction* N2 = nullptr;
  QAction* N3 = nullptr;
  QAction* N4 = nullptr;
  QAction* N5 = nullptr;
  QAction* N6 = nullptr;
  QAction* N7 = nullptr;
  QAction* N8 = nullptr;
  QAction* N9 = nullptr;
  QAction* N10 = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLineEdit* Edit2 = nullptr;
  QLineEdit* Edit3 = nullptr;
  QLineEdit* Edit12 = nullptr;
  QLineEdit* Edit13 = nullptr;
  QLineEdit* Edit4 = nullptr;
  QFrame* Panel1 = nullptr;
  QPushButton* Button1 = nullptr;
  QPushButton* Button2 = nullptr;
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  QPushButton* Button5 = nullptr;
  QPushButton* Button6 = nullptr;
  QPushButton* Button7 = nullptr;
  QPushButton* Button8 = nullptr;
  QPushButton* Button9 = nullptr;
  QPushButton* Button10 = nullptr;
  QMenuBar* MainMenu1 = nullptr;
  QMenu* N11 = nullptr;
  QMenu* N111 = nullptr;
  QStatusBar* StatusBar1 = nullptr;

  // Viewing a record, entering a new one, changing the one shown.
  enum CardMode { ViewMode, AddMode, EditMode };

  void SetMode(CardMode mode);
  void SetStatus(const QString& text);
  void ShowCount();
  void ClearCard();
  void StartTyping();

  // A permanent label, not QStatusBar::showMessage, so that hovering a menu
  // item does not wipe the text.
  QLabel* status_line_ = nullptr;

  // The search window this window built for Form2, if it did; a QPointer, so
  // that one deleted elsewhere is not deleted again.
  QPointer<TForm2> own_search_window_;
};

extern TForm1* Form1;
