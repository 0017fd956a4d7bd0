#include "main/main.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Unit2/Unit2.h"
#include "datafile/datafile.h"
#include "list/list_commands.h"
#include "list/list_import.h"
#include "list/list_rows.h"
#include "list/list_window.h"
#include "main/file_changed_question.h"
#include "platform/platform.h"
#include "recovery/recovery_question.h"
#include "register/conversions.h"
#include "register/register_merge.h"
#include "ui_main.h"

TForm1* Form1 = nullptr;

namespace {

// Size of the buffer a card box is read into: at most 99 characters.
constexpr std::size_t kBoxBufferSize = 100;

// The status line names what the user is doing.
const QString kViewingStatus = QStringLiteral("Просмотр записей");
const QString kAddingStatus = QStringLiteral("Добавление записи");
const QString kEditingStatus = QStringLiteral("Редактирование записи");
const QString kDeletingStatus = QStringLiteral("Удаление записи");
const QString kSearchingStatus = QStringLiteral("Поиск записей");

void SetBox(QLineEdit* box, const std::string& text) {
  platform::SetText(box, text.c_str());
}

// Binds `keys` to `item`, and shows the first beside its caption. The keys
// are shortcuts of their own rather than of the item: the menu items' own
// shortcuts are the card's function keys, one a command. They follow the
// item's enabling, so they do nothing while it is off (undo and redo while
// an entry is open, when the keys are the edit boxes' own text undo and
// redo).
void BindKeys(QWidget* window, QAction* item, const QList<QKeySequence>& keys,
              Qt::ShortcutContext context) {
  item->setText(item->text() + QLatin1Char('\t') + keys.first().toString(QKeySequence::NativeText));
  auto* shortcut = new QShortcut(window);
  shortcut->setKeys(keys);
  shortcut->setContext(context);
  shortcut->setEnabled(item->isEnabled());
  QObject::connect(item, &QAction::enabledChanged, shortcut, &QShortcut::setEnabled);
  QObject::connect(shortcut, &QShortcut::activated, item, &QAction::trigger);
}

// A command of the card window: its button, if it has one, and its menu
// item, each with its handler (a menu item's handler runs its button's),
// and its keys. A function key is the item's own shortcut and works from
// every window of the program, as a function key of the card should; other
// keys are bound beside the item (BindKeys), in every window too unless
// `keys_context` narrows them.
struct Command {
  QPushButton* Ui::TForm1::*button;
  void (TForm1::*button_handler)();
  QAction* Ui::TForm1::*item;
  void (TForm1::*item_handler)();
  QKeySequence function_key = {};
  QList<QKeySequence> keys = {};
  Qt::ShortcutContext keys_context = Qt::ApplicationShortcut;
};

std::vector<Command> CardCommands() {
  using Form = Ui::TForm1;
  return {
      {&Form::Button1, &TForm1::Button1Click, &Form::N221, &TForm1::N221Click, Qt::Key_F1},
      {&Form::Button2, &TForm1::Button2Click, &Form::N1, &TForm1::N1Click, Qt::Key_F2},
      {&Form::Button3, &TForm1::Button3Click, &Form::N2, &TForm1::N2Click, Qt::Key_F3},
      {&Form::Button4, &TForm1::Button4Click, &Form::N3, &TForm1::N3Click, Qt::Key_F4},
      {&Form::Button5, &TForm1::Button5Click, &Form::N4, &TForm1::N4Click, Qt::Key_F5},
      {&Form::Button6, &TForm1::Button6Click, &Form::N5, &TForm1::N5Click, Qt::Key_F6},
      {&Form::Button7, &TForm1::Button7Click, &Form::N6, &TForm1::N6Click, Qt::Key_F7},
      {&Form::Button8, &TForm1::Button8Click, &Form::N7, &TForm1::N7Click, Qt::Key_F8},
      {&Form::Button9, &TForm1::Button9Click, &Form::N8, &TForm1::N8Click, Qt::Key_F9},
      {&Form::Button10, &TForm1::Button10Click, &Form::N9, &TForm1::N9Click, Qt::Key_F10},
      {nullptr, nullptr, &Form::N10, &TForm1::N10Click, Qt::Key_F12},
      {nullptr, nullptr, &Form::N12, &TForm1::N12Click},
      {nullptr, nullptr, &Form::N13, &TForm1::N13Click},
      {nullptr, nullptr, &Form::NRecover, &TForm1::NRecoverClick},
      {nullptr, nullptr, &Form::NUndo, &TForm1::NUndoClick, {}, {Qt::CTRL | Qt::Key_Z}},
      {nullptr,
       nullptr,
       &Form::NRedo,
       &TForm1::NRedoClick,
       {},
       {Qt::CTRL | Qt::Key_Y, Qt::CTRL | Qt::SHIFT | Qt::Key_Z}},
      {nullptr, nullptr, &Form::ListItem, &TForm1::ShowListWindow, {}, {Qt::Key_F11}},
      // In the card window only: the list window has a Ctrl+P of its own.
      {nullptr,
       nullptr,
       &Form::PrintListItem,
       &TForm1::PrintListClick,
       {},
       {QKeySequence::Print},
       Qt::WindowShortcut},
      {nullptr, nullptr, &Form::PdfListItem, &TForm1::SavePdfClick},
      {nullptr, nullptr, &Form::CsvListItem, &TForm1::ExportCsvClick},
      {nullptr, nullptr, &Form::CsvImportItem, &TForm1::ImportCsvClick},
  };
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::TForm1>()) {
  ui->setupUi(this);

  status_line_ = new QLabel(ui->StatusBar1);
  status_line_->setObjectName(QStringLiteral("StatusLine"));
  ui->StatusBar1->addPermanentWidget(status_line_, 1);

  // The window keeps the size its form gives it: client area below the menu
  // bar exactly as large as the card and the status line.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  ConnectCommands();
  // Copies are looked for when the keeper opens the menu, not at start: a
  // start reads nothing from disk.
  connect(ui->N11, &QMenu::aboutToShow, this, &TForm1::FileMenuOpens);

  FormCreate();
  work_.Saved(Table);
  platform::CentreOnScreen(this);
}

void TForm1::ConnectCommands() {
  for (const Command& command : CardCommands()) {
    if (command.button != nullptr) {
      connect(ui.get()->*command.button, &QPushButton::clicked, this, command.button_handler);
    }
    QAction* item = ui.get()->*command.item;
    connect(item, &QAction::triggered, this, command.item_handler);
    if (!command.function_key.isEmpty()) {
      item->setShortcut(command.function_key);
      item->setShortcutContext(Qt::ApplicationShortcut);
    }
    if (!command.keys.isEmpty()) BindKeys(this, item, command.keys, command.keys_context);
  }
}

TForm1::~TForm1() {
  if (own_search_window_ != nullptr && Form2 == own_search_window_) Form2 = nullptr;
  delete own_search_window_;
  // It reads this window's register: it goes first.
  delete list_window_;
}

void TForm1::FormCreate() {
  Table.LoadInitialRecords();
  ShowRecord();
  // The window starts viewing the first record, yet announces adding: a
  // first accept appends, since EntryMode starts as Adding.
  SetStatus(kAddingStatus);
  SetMode(ViewMode);
  ShowCount();
}

// ---- The modes ----

void TForm1::SetMode(CardMode mode) {
  // Which controls each mode enables. The add button is always on and the
  // number and count boxes always off: the user never types those.
  struct ModeSettings {
    bool browsing;   // navigation, delete, edit and search buttons
    bool entering;   // accept and cancel buttons, the four editable boxes
    int entry_mode;  // what a later accept does; -1 keeps it
  };
  static constexpr ModeSettings kModes[] = {
      /* ViewMode */ {true, false, -1},
      /* AddMode */ {false, true, Adding},
      /* EditMode */ {false, true, Editing},
  };
  const ModeSettings& settings = kModes[mode];

  for (QWidget* control : {ui->Button1, ui->Button2, ui->Button3, ui->Button4, ui->Button6,
                           ui->Button7, ui->Button10}) {
    control->setEnabled(settings.browsing);
  }
  for (QWidget* control : std::initializer_list<QWidget*>{ui->Button8, ui->Button9, ui->Edit2,
                                                          ui->Edit3, ui->Edit12, ui->Edit13}) {
    control->setEnabled(settings.entering);
  }
  ui->Button5->setEnabled(true);
  ui->Edit1->setEnabled(false);
  ui->Edit4->setEnabled(false);
  if (settings.entry_mode >= 0) Table.EntryMode = settings.entry_mode;
  mode_ = mode;
  UpdateHistoryItems();
  // A box that can no longer be typed in cannot be scrolled either: after
  // an entry each shows its text from the start, as a record is shown, not
  // the end where the typing left off.
  if (!settings.entering) {
    for (QLineEdit* box : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit12, ui->Edit13})
      box->home(false);
  }
}

void TForm1::SetStatus(const QString& text) {
  status_line_->setText(text);
}

QString TForm1::StatusText() const {
  return status_line_->text();
}

void TForm1::ShowCount() {
  SetBox(ui->Edit4, IntToText(Table.Count));
}

void TForm1::StartTyping() {
  // The command's own button may have had the focus and is now disabled:
  // let the user type the species straight away.
  ui->Edit2->setFocus(Qt::OtherFocusReason);
}

void TForm1::ClearCard() {
  for (QLineEdit* box : {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit12, ui->Edit13}) box->clear();
}

void TForm1::ShowRecord() {
  // An empty register has no record to show, whatever its first slot holds.
  if (Table.Count == 0) {
    ClearCard();
    return;
  }
  const ZooRecord& record = Table.CurrentSlot();
  SetBox(ui->Edit1, IntToText(record.Number));
  platform::SetText(ui->Edit2, record.Species);
  platform::SetText(ui->Edit3, record.Nickname);
  SetBox(ui->Edit12, IntToText(record.Age));
  SetBox(ui->Edit13, WeightToText(record.Weight, platform::DecimalSeparator()));
}

// ---- Navigation and search ----

void TForm1::Button1Click() {
  Table.MoveFirst();
  ShowRecord();
  SetStatus(kViewingStatus);
}

void TForm1::Button2Click() {
  Table.MovePrevious();
  ShowRecord();
  SetStatus(kViewingStatus);
}

void TForm1::Button3Click() {
  Table.MoveNext();
  ShowRecord();
  SetStatus(kViewingStatus);
}

void TForm1::Button4Click() {
  Table.MoveLast();
  ShowRecord();
  SetStatus(kViewingStatus);
}

void TForm1::Button10Click() {
  SetStatus(kSearchingStatus);
  // Built on first use rather than at start: most sessions never search, and
  // a window not built costs no start-up time or memory. It lives on hidden
  // after that, keeping the value and the column.
  if (Form2 == nullptr) {
    own_search_window_ = new TForm2(Table);
    Form2 = own_search_window_;
  }
  Form2->show();
  Form2->raise();
  Form2->activateWindow();
}

// ---- Entry commands ----

void TForm1::Button5Click() {
  SetMode(AddMode);
  ClearCard();
  SetStatus(kAddingStatus);
  SetBox(ui->Edit1, IntToText(Table.Count + 1));
  StartTyping();
}

void TForm1::Button6Click() {
  SetStatus(kDeletingStatus);
  // With no record at Current there is nothing to ask about.
  const bool deleting =
      Table.HasCurrentRecord() &&
      platform::Confirm(this, QStringLiteral("Вы уверены что хотите удалить текущую запись?"),
                        QStringLiteral("Confirm"));
  const ZooTable before = Table;
  if (deleting) {
    Table.DeleteCurrent();
    ShowRecord();
  }
  ShowCount();
  if (deleting) StepDone(StepKind::kDelete, before, before.Current);
}

void TForm1::Button7Click() {
  SetMode(EditMode);
  SetStatus(kEditingStatus);
  StartTyping();
  // A shown text starts at its first letter; a change usually goes on at
  // its end, so typing continues there.
  ui->Edit2->end(false);
}

void TForm1::Button8Click() {
  // A text with characters the file cannot hold is not stored with "?" in
  // their place: the user is told and the entry stays open.
  if (!platform::CheckStorable(this, {ui->Edit1, ui->Edit2, ui->Edit3, ui->Edit12, ui->Edit13},
                               kBoxBufferSize))
    return;
  const char separator = platform::DecimalSeparator();
  char number[kBoxBufferSize];
  char species[kBoxBufferSize];
  char nickname[kBoxBufferSize];
  char age[kBoxBufferSize];
  char weight[kBoxBufferSize];
  platform::GetText(ui->Edit1, number, sizeof number);
  platform::GetText(ui->Edit2, species, sizeof species);
  platform::GetText(ui->Edit3, nickname, sizeof nickname);
  platform::GetText(ui->Edit12, age, sizeof age);
  platform::GetText(ui->Edit13, weight, sizeof weight);

  const ZooTable before = Table;
  if (!Table.CommitEntry(TypedTextToInt(number, separator), species, nickname,
                         TypedTextToInt(age, separator), TypedTextToNumber(weight, separator))) {
    // Nothing was stored: stay in the entry with the typed texts, so that
    // the user can cancel, or delete a record first, without losing them.
    platform::ShowWarning(
        this,
        Table.EntryMode == Adding
            ? QStringLiteral("В реестре не может быть больше %1 записей. Запись не добавлена.")
                  .arg(MaxRecords)
            : QStringLiteral("Нет текущей записи для изменения. Запись не сохранена."));
    return;
  }
  // The card keeps the texts as typed; the next command that shows a record
  // shows the values as stored.
  SetMode(ViewMode);
  SetStatus(kViewingStatus);
  ShowCount();
  StepDone(before.EntryMode == Adding ? StepKind::kAppend : StepKind::kChange, before,
           Table.Current);
}

void TForm1::Button9Click() {
  SetMode(ViewMode);
  Button1Click();
}

// ---- Menu ----

void TForm1::N221Click() {
  Button1Click();
}
void TForm1::N1Click() {
  Button2Click();
}
void TForm1::N2Click() {
  Button3Click();
}
void TForm1::N3Click() {
  Button4Click();
}
void TForm1::N4Click() {
  Button5Click();
}
void TForm1::N5Click() {
  Button6Click();
}
void TForm1::N6Click() {
  Button7Click();
}
void TForm1::N7Click() {
  Button8Click();
}
void TForm1::N8Click() {
  Button9Click();
}
void TForm1::N9Click() {
  Button10Click();
}

void TForm1::N10Click() {
  // Ends the event loop after this event; nothing is asked or saved.
  QCoreApplication::exit(0);
}

void TForm1::N12Click() {
  const ZooTable before = Table;
  std::string bytes;
  const DataFileResult result = ReadDataFile(Table, kDataFileName, &bytes);
  if (!result.ok) {
    // The register, the card and the count stay as they were.
    platform::ShowError(this, QString::fromStdString(LoadFailureMessage(result)));
    return;
  }
  file_.Remember(std::move(bytes));
  ShowCount();
  Button1Click();
  work_.Saved(Table);
  StepDone(StepKind::kLoad, before, 0);
  // The file was read, but maybe not as it was written: one notice says
  // everything, before the keeper saves over it.
  if (const std::string notice = LoadNotice(result); !notice.empty()) {
    platform::ShowWarning(this, QString::fromStdString(notice));
  }
}

void TForm1::N13Click() {
  // Another keeper's register, saved since this run read or wrote the file,
  // is never written over unasked. The file may change again while the
  // keeper answers: then the question is about the newer file.
  for (;;) {
    const SaveCheck check = file_.Check(Table);
    if (!check.ask) break;
    if (!SettleChangedFile(check)) return;
    if (FileStillHolds(check.theirs_bytes)) break;
  }
  WriteRegister();
}

void TForm1::WriteRegister() {
  const DataFileResult result = WriteDataFile(Table);
  if (!result.ok) {
    platform::ShowError(this, QString::fromStdString(SaveFailureMessage(result)));
    return;
  }
  file_.Remember(FormatDataFile(Table));
  work_.Saved(Table);
}

bool TForm1::SettleChangedFile(const SaveCheck& check) {
  const RegisterMerge merge = MergeRegisters(check.base, check.mine, check.theirs);
  const QDateTime changed = QFileInfo(QString::fromLatin1(kDataFileName)).lastModified();
  switch (AskFileChanged(this, merge, changed)) {
    case FileChangedAnswer::kMerge:
      return Merge(merge);
    case FileChangedAnswer::kWriteMine:
      return true;
    case FileChangedAnswer::kTakeFile:
      // A load like any other: the keeper's register is one undo away.
      N12Click();
      return false;
    case FileChangedAnswer::kCancel:
      break;
  }
  return false;
}

bool TForm1::Merge(const RegisterMerge& merge) {
  std::vector<MergeSide> choices;
  if (!merge.conflicts.empty() && !ChooseVersions(this, merge, choices)) return false;
  const std::optional<ZooTable> merged = MergedRegister(merge, choices);
  if (!merged) {
    platform::ShowWarning(
        this, QStringLiteral("Вместе ваши записи и записи из файла не помещаются в реестр: в нём "
                             "может быть не больше %1 записей. Ничего не записано.")
                  .arg(MaxRecords));
    return false;
  }
  const ZooTable before = Table;
  const int slot = SlotToShow(*merged, Table.Current);
  PutRegister(*merged, slot);
  StepDone(StepKind::kMerge, before, slot);
  return true;
}

// ---- Unsaved work, undo and redo ----

void TForm1::PutRegister(const ZooTable& table, int slot) {
  // What the card is doing (adding or editing) is the window's, not the
  // register's: it stays.
  const std::int32_t entry_mode = Table.EntryMode;
  Table = table;
  Table.EntryMode = entry_mode;
  Table.Current = slot;
  ShowRecord();
  ShowCount();
}

void TForm1::Tell(const QString& warning) {
  if (!warning.isEmpty()) platform::ShowWarning(this, warning);
}

void TForm1::StepDone(StepKind kind, const ZooTable& before, int touched) {
  Tell(work_.StepDone(kind, before, Table, touched));
  UpdateHistoryItems();
  emit RegisterChanged();
}

void TForm1::UpdateHistoryItems() {
  const bool viewing = mode_ == ViewMode;
  ui->NUndo->setEnabled(viewing && work_.CanUndo());
  ui->NRedo->setEnabled(viewing && work_.CanRedo());
}

void TForm1::ShowRestored(const recovery::Restored& restored) {
  PutRegister(restored.table, restored.slot);
  SetStatus(restored.status);
  Tell(restored.warning);
  UpdateHistoryItems();
  emit RegisterChanged();
}

void TForm1::NUndoClick() {
  if (mode_ != ViewMode || !work_.CanUndo()) return;
  ShowRestored(work_.Undo());
}

void TForm1::NRedoClick() {
  if (mode_ != ViewMode || !work_.CanRedo()) return;
  ShowRestored(work_.Redo());
}

void TForm1::FileMenuOpens() {
  ui->NRecover->setEnabled(work_.CopyToOffer().has_value());
}

void TForm1::NRecoverClick() {
  const std::optional<recovery::Offer> offer = work_.CopyToOffer();
  if (!offer) {
    // The copy went between opening the menu and choosing the item.
    ui->NRecover->setEnabled(false);
    return;
  }
  switch (recovery::AskToRecover(this, offer->copy)) {
    case recovery::RecoveryAnswer::kCancel:
      return;
    case recovery::RecoveryAnswer::kDiscard:
      work_.Discard(*offer);
      FileMenuOpens();
      return;
    case recovery::RecoveryAnswer::kRecover:
      break;
  }
  const ZooTable before = Table;
  PutRegister(offer->copy.table, 0);
  SetStatus(kViewingStatus);
  StepDone(StepKind::kRecovery, before, 0);
  work_.Recovered(*offer);
  // Other runs' copies are theirs, offered in turn.
  FileMenuOpens();
}

// ---- The list of every animal ----

QStringList TForm1::ColumnHeads() const {
  return {ui->Label2->text(), ui->Label3->text(), ui->Label4->text(), ui->Label5->text(),
          ui->Label6->text()};
}

void TForm1::ShowListWindow() {
  if (list_window_ == nullptr) {
    list_window_ = new ListWindow(Table, ColumnHeads());
    connect(this, &TForm1::RegisterChanged, list_window_, &ListWindow::Refresh);
    connect(list_window_, &ListWindow::RecordChosen, this, &TForm1::ShowChosenRecord);
    connect(list_window_, &ListWindow::ImportAsked, this, [this] { ImportCsv(list_window_); });
  }
  // Weights follow the separator of the moment, as the card's do.
  list_window_->Refresh();
  list_window_->show();
  list_window_->raise();
  list_window_->activateWindow();
}

void TForm1::ShowChosenRecord(int index) {
  if (index < 0 || index >= Table.Count) return;
  Table.Current = index;
  ShowRecord();
  SetStatus(kViewingStatus);
}

ListContents TForm1::CurrentListContents() const {
  if (list_window_ != nullptr && list_window_->isVisible()) return list_window_->Contents();
  return MakeListContents(Table, SortedOrder(Table, {}, RussianCollator()), ColumnHeads(),
                          platform::DecimalSeparator());
}

void TForm1::PrintListClick() {
  PrintList(this, CurrentListContents());
}

void TForm1::SavePdfClick() {
  SaveListPdf(this, CurrentListContents());
}

void TForm1::ExportCsvClick() {
  ExportListCsv(this, CurrentListContents());
}

void TForm1::ImportCsvClick() {
  ImportCsv(this);
}

void TForm1::ImportCsv(QWidget* window) {
  const QString path = AskForCsvToImport(window);
  if (path.isEmpty()) return;
  const QString name = QDir::toNativeSeparators(QFileInfo(path).fileName());
  const CsvImport import = ReadListCsvFile(path, ColumnHeads());
  if (!import.refusal.isEmpty()) {
    platform::ShowWarning(window, import.refusal);
    return;
  }
  const ImportAnswer answer = AskToImport(window, ImportQuestionText(import, name));
  if (answer == ImportAnswer::kCancel) return;
  ZooTable imported = Table;
  if (!ApplyImport(imported, import, answer == ImportAnswer::kAppend)) {
    platform::ShowWarning(window, TooManyToAppendMessage(Table, import));
    return;
  }
  // As a load does: the register is replaced or grown, and whatever the
  // card is doing (adding, editing) stays.
  const ZooTable before = Table;
  PutRegister(imported, imported.Current);
  SetStatus(kViewingStatus);
  StepDone(StepKind::kImport, before, imported.Current);
  if (const QString notice = ImportNotice(import, name); !notice.isEmpty()) {
    platform::ShowWarning(window, notice);
  }
}

void TForm1::closeEvent(QCloseEvent* event) {
  event->accept();
  QCoreApplication::exit(0);
}
