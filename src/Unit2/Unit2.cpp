#include "Unit2/Unit2.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "platform/activation.h"
#include "platform/platform.h"
#include "register/conversions.h"
#include "register/search.h"
#include "ui_Unit2.h"

TForm2* Form2 = nullptr;

namespace {

// The value box holds at most 29 characters.
constexpr std::size_t kValueSize = 30;

}  // namespace

TForm2::TForm2(const ZooTable& table, QWidget* parent)
    : QWidget(parent), ui(std::make_unique<Ui::TForm2>()), table_(table) {
  ui->setupUi(this);
  // A fixed-size window with a title and a close box, nothing else. It is no
  // dialog, so neither Enter nor Esc searches or closes it.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  // Closing only hides it; and it does not keep the program alive once the
  // card window is closed.
  setAttribute(Qt::WA_QuitOnClose, false);
  platform::CentreWhenFirstShown(this);

  // A column is chosen only by picking an item: no completer of Qt's own, and
  // typed text is never added to the list.
  ui->ComboBox1->setCompleter(nullptr);
  // The chooser's text line is a control of its own to a screen reader,
  // one that no label names: it gets the label's words.
  ui->ComboBox1->lineEdit()->setAccessibleName(ui->Label2->text());

  connect(ui->Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
  connect(ui->Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
  connect(ui->ComboBox1, &QComboBox::activated, this, [this] {
    ComboBox1Click();
    ComboBox1Change();
  });
  connect(ui->ComboBox1->lineEdit(), &QLineEdit::textEdited, this, &TForm2::ComboBox1Edited);
  new platform::ActivationWatcher(this, [this] { FormActivate(); });
}

// Here, where Ui::TForm2 is a complete type, so that the unique_ptr can
// delete it.
TForm2::~TForm2() = default;

void TForm2::Button2Click() {
  close();
}

void TForm2::Button1Click() {
  ui->Memo1->clear();
  char value[kValueSize];
  platform::GetText(ui->Edit1, value, sizeof value);
  const int column = ui->ComboBox1->currentIndex();
  const double number = TypedTextToNumber(value, platform::DecimalSeparator());
  for (int i = 0; i < table_.Count; ++i) {
    if (RecordMatches(table_.Slots[i], column, value, number)) AddZoo(i);
  }
}

void TForm2::ComboBox1Click() {
  platform::GetText(ui->ComboBox1, ColumnText, sizeof ColumnText);
}

void TForm2::ComboBox1Change() {
  platform::SetText(ui->ComboBox1, ColumnText);
}

void TForm2::FormActivate() {
  ui->Memo1->clear();
}

void TForm2::AddZoo(int i) {
  ui->Memo1->appendPlainText(platform::FromCp1251(ResultLine(table_.Slots[i]).c_str()));
}

void TForm2::ComboBox1Edited(const QString& text) {
  if (!text.isEmpty()) {
    for (int item = 0; item < ui->ComboBox1->count(); ++item) {
      const QString name = ui->ComboBox1->itemText(item);
      if (!name.startsWith(text, Qt::CaseInsensitive)) continue;
      ui->ComboBox1->setCurrentIndex(item);
      if (ui->ComboBox1->currentText() != name) ui->ComboBox1->setEditText(name);
      ComboBox1Click();
      ComboBox1Change();
      // The completed part stays selected, so that the next letter typed
      // replaces it and the search for a column goes on.
      ui->ComboBox1->lineEdit()->setSelection(name.size(), text.size() - name.size());
      return;
    }
  }
  ComboBox1Change();
}
