// The card window: one animal at a time, the button bar, the menu and the
// status line. What it promises the keeper (the commands, their keys, the
// status line, undo and the recovery of unsaved work) is the README's
// "Using the program"; this class keeps those promises.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <memory>

#include "datafile/file_memory.h"
#include "recovery/unsaved_work.h"
#include "register/register_history.h"
#include "register/zoo_table.h"

class ListWindow;
class QCloseEvent;
class QLabel;
class TForm2;
struct RegisterMerge;
struct ListContents;

// The generated form stays out of this header: whoever includes it does not
// pull in ui_main.h.
namespace Ui {
class TForm1;
}  // namespace Ui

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
  // Brings back the unsaved work a program that ended left aside.
  void NRecoverClick();
  // Takes back, or does again, the last store, delete, load or recovery.
  void NUndoClick();
  void NRedoClick();

  // The list of every animal: shows the list window (F11), prints the list
  // with a preview (Ctrl+P), saves it as PDF, exports it for a spreadsheet.
  // Printed and exported in the list window's order while it is open, else
  // in register order.
  void ShowListWindow();
  void PrintListClick();
  void SavePdfClick();
  void ExportCsvClick();
  // Brings the records of a CSV file into the register, after a question:
  // in place of its records or after them, one step to undo.
  void ImportCsvClick();

  // Puts the record at Current on the card.
  void ShowRecord();

  // The text of the status line.
  QString StatusText() const;

 signals:
  // Table has changed: after a store, a confirmed delete, a load, an undo,
  // a redo or a recovery, once the command has updated the card.
  void RegisterChanged();

 protected:
  // Closing the card window ends the program, also while the search window
  // is open.
  void closeEvent(QCloseEvent* event) override;

 private:
  // The controls of the form, created from main.ui and owned by the window,
  // under their designer names: ui->Edit1, ui->Button1, ui->N221.
  std::unique_ptr<Ui::TForm1> ui;

  // Viewing a record, entering a new one, changing the one shown.
  enum CardMode { ViewMode, AddMode, EditMode };

  // The constructor's wiring of the buttons, menu items and keys, from one
  // table of the commands.
  void ConnectCommands();

  void SetMode(CardMode mode);
  void SetStatus(const QString& text);
  void ShowCount();
  void ClearCard();
  void StartTyping();

  // Puts the records of `table` in the register and record `slot` on the
  // card, with the count.
  void PutRegister(const ZooTable& table, int slot);
  // Shows the keeper `warning`, unless it is empty.
  void Tell(const QString& warning);
  // A command changed the register from `before` to Table: the unsaved work
  // takes note (undo, the recovery copy), and whoever shows the register is
  // told.
  void StepDone(StepKind kind, const ZooTable& before, int touched);
  // Shows what an undo or redo brought back.
  void ShowRestored(const recovery::Restored& restored);
  void UpdateHistoryItems();
  void FileMenuOpens();
  // The save itself, once nothing of another keeper's is lost by it.
  void WriteRegister();
  // The file holds another register than the one this run read or wrote:
  // asks the keeper what to do and does it. True when the register (the
  // keeper's, or the merge) is to be written now.
  bool SettleChangedFile(const SaveCheck& check);
  // Puts the merge of the keeper's and the file's registers on the card as
  // one step, the keeper choosing where both changed a record; false when
  // the keeper cancels or the merge does not fit the register.
  bool Merge(const RegisterMerge& merge);
  // Puts record `index` on the card, as the navigation keys put one there.
  void ShowChosenRecord(int index);
  // The card's field names, the list's column heads.
  QStringList ColumnHeads() const;
  ListContents CurrentListContents() const;
  // The import, asked for from `window` (the card or the list window),
  // whose dialogs it shows.
  void ImportCsv(QWidget* window);

  // A permanent label, not QStatusBar::showMessage, so that hovering a menu
  // item does not wipe the text.
  QLabel* status_line_ = nullptr;

  // The search window this window built for Form2, if it did; a QPointer, so
  // that one deleted elsewhere is not deleted again.
  QPointer<TForm2> own_search_window_;

  CardMode mode_ = ViewMode;
  recovery::UnsavedWork work_;
  // The data file as this run last read or wrote it.
  FileMemory file_;
  // The list window, built on first use like the search window.
  QPointer<ListWindow> list_window_;
};

extern TForm1* Form1;
