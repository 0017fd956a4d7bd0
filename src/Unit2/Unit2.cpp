#include "Unit2/Unit2.h"

#include <QLineEdit>
#include <cstring>
#include <string>

#include "main/main.h"
#include "platform/activation.h"
#include "platform/platform.h"
#include "register/conversions.h"

TForm2* Form2 = nullptr;

namespace {

// The columns of the chooser, in the order of its items.
enum Column { kNumber = 0, kSpecies = 1, kNickname = 2, kAge = 3, kWeight = 4 };

// The value box holds at most 29 characters; the chooser's text 19.
constexpr std::size_t kValueSize = 30;

// Whether record `r` matches `value` in `column`; `number` is the value read
// as a number. Numbers match on exact equality only, so a NaN on either side
// matches nothing; texts match when they contain the value, byte for byte.
bool Matches(const ZooRecord& r, int column, const char* value, double number) {
  switch (column) {
    case kNumber:
      return static_cast<double>(r.Number) == number;
    case kSpecies:
      return std::strstr(r.Species, value) != nullptr;
    case kNickname:
      return std::strstr(r.Nickname, value) != nullptr;
    case kAge:
      return static_cast<double>(r.Age) == number;
    case kWeight:
      return r.Weight == number;
    default:
      return false;
  }
}

}  // namespace

TForm2::TForm2(QWidget* parent) : QWidget(parent) {
  setupUi(this);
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
  ComboBox1->setCompleter(nullptr);

  connect(Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
  connect(ComboBox1, &QComboBox::activated, this, [this] {
    ComboBox1Click();
    ComboBox1Change();
  });
  connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, this, &TForm2::ComboBox1Edited);
  new platform::ActivationWatcher(this, [this] { FormActivate(); });
}

void TForm2::Button2Click() {
  close();
}

void TForm2::Button1Click() {
  Memo1->clear();
  char value[kValueSize];
  platform::GetText(Edit1, value, sizeof value);
  const int column = ComboBox1->currentIndex();
  const double number = TypedTextToNumber(value, platform::DecimalSeparator());
  const ZooTable& table = Form1->Table;
  for (int i = 0; i < table.Count; ++i) {
    if (Matches(table.Slots[i], column, value, number)) AddZoo(i);
  }
}

void TForm2::ComboBox1Click() {
  platform::GetText(ComboBox1, ColumnText, sizeof ColumnText);
}

void TForm2::ComboBox1Change() {
  platform::SetText(ComboBox1, ColumnText);
}

void TForm2::FormActivate() {
  Memo1->clear();
}

void TForm2::AddZoo(int i) {
  const ZooRecord& r = Form1->Table.Slots[i];
  const std::string separator = "  ";
  const std::string line = IntToDecimal(r.Number) + separator + r.Species + separator + r.Nickname +
                           separator + IntToDecimal(r.Age) + separator +
                           IntToDecimal(WeightToInt(r.Weight));
  Memo1->appendPlainText(platform::FromCp1251(line.c_str()));
}

void TForm2::ComboBox1Edited(const QString& text) {
  if (!text.isEmpty()) {
    for (int item = 0; item < ComboBox1->count(); ++item) {
      const QString name = ComboBox1->itemText(item);
      if (!name.startsWith(text, Qt::CaseInsensitive)) continue;
      ComboBox1->setCurrentIndex(item);
      if (ComboBox1->currentText() != name) ComboBox1->setEditText(name);
      ComboBox1Click();
      ComboBox1Change();
      // The completed part stays selected, so that the next letter typed
      // replaces it and the search for a column goes on.
      ComboBox1->lineEdit()->setSelection(name.size(), text.size() - name.size());
      return;
    }
  }
  ComboBox1Change();
}
