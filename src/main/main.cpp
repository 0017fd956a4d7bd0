#include "main/main.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include "Unit2/Unit2.h"
#include "datafile/datafile.h"
#include "platform/platform.h"
#include "register/conversions.h"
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

}  // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent), ui(std::make_unique<Ui::TForm1>()) {
  ui->setupUi(this);

  status_line_ = new QLabel(ui->StatusBar1);
  status_line_->setObjectName(QStringLiteral("StatusLine"));
  ui->StatusBar1->addPermanentWidget(status_line_, 1);

  // The window keeps the size its form gives it: client area below the menu
  // bar exactly as large as the card and the status line.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  connect(ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(ui->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(ui->Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(ui->Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  connect(ui->Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
  connect(ui->Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
  connect(ui->Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
  connect(ui->Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
  connect(ui->Button9, &QPushButton::clicked, this, &TForm1::Button9Click);
  connect(ui->Button10, &QPushButton::clicked, this, &TForm1::Button10Click);
  connect(ui->N221, &QAction::triggered, this, &TForm1::N221Click);
  connect(ui->N1, &QAction::triggered, this, &TForm1::N1Click);
  connect(ui->N2, &QAction::triggered, this, &TForm1::N2Click);
  connect(ui->N3, &QAction::triggered, this, &TForm1::N3Click);
  connect(ui->N4, &QAction::triggered, this, &TForm1::N4Click);
  connect(ui->N5, &QAction::triggered, this, &TForm1::N5Click);
  connect(ui->N6, &QAction::triggered, this, &TForm1::N6Click);
  connect(ui->N7, &QAction::triggered, this, &TForm1::N7Click);
  connect(ui->N8, &QAction::triggered, this, &TForm1::N8Click);
  connect(ui->N9, &QAction::triggered, this, &TForm1::N9Click);
  connect(ui->N10, &QAction::triggered, this, &TForm1::N10Click);
  connect(ui->N12, &QAction::triggered, this, &TForm1::N12Click);
  connect(ui->N13, &QAction::triggered, this, &TForm1::N13Click);

  FormCreate();
  platform::CentreOnScreen(this);
}

TForm1::~TForm1() {
  if (own_search_window_ != nullptr && Form2 == own_search_window_) Form2 = nullptr;
  delete own_search_window_;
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
  if (Table.HasCurrentRecord() &&
      platform::Confirm(this, QStringLiteral("Вы уверены что хотите удалить текущую запись?"),
                        QStringLiteral("Confirm"))) {
    Table.DeleteCurrent();
    ShowRecord();
  }
  ShowCount();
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

  if (!Table.CommitEntry(TypedTextToInt(number, separator), species, nickname,
                         TypedTextToInt(age, separator), TypedTextToWeight(weight, separator))) {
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
  const DataFileResult result = ReadDataFile(Table);
  if (!result.ok) {
    // The register, the card and the count stay as they were.
    platform::ShowError(this, QString::fromStdString(LoadFailureMessage(result)));
    return;
  }
  ShowCount();
  Button1Click();
  // The file was read, but maybe not as it was written: one notice says
  // everything, before the keeper saves over it.
  if (const std::string notice = LoadNotice(result); !notice.empty()) {
    platform::ShowWarning(this, QString::fromStdString(notice));
  }
}

void TForm1::N13Click() {
  const DataFileResult result = WriteDataFile(Table);
  if (!result.ok) {
    platform::ShowError(this, QString::fromStdString(SaveFailureMessage(result)));
  }
}

void TForm1::closeEvent(QCloseEvent* event) {
  event->accept();
  QCoreApplication::exit(0);
}
