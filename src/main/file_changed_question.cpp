/*
 * Words and shows the two questions that stand between a register and a data file changed by
 * another program. Both work from a RegisterMerge the caller has already computed, and they only
 * return answers: neither the register nor the file is touched here. AskFileChanged comes first,
 * with its text from FileChangedText. When the answer is to merge and there are conflicts,
 * TForm1::Merge goes on to ChooseVersions and hands the chosen sides to MergedRegister.
 */
#include "main/file_changed_question.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStringList>
#include <QVBoxLayout>

#include "datafile/datafile.h"
#include "platform/platform.h"
#include "register/conversions.h"

namespace {

// Enough records named to see what happened, few enough for a few lines.
constexpr qsizetype kNotesShown = 8;

// A record as the keeper knows it: by its nickname, or its species when it
// has none.
QString Named(const ZooRecord& record) {
  QString name = platform::FromCp1251(record.Nickname);
  if (name.isEmpty()) name = platform::FromCp1251(record.Species);
  return QStringLiteral("«%1»").arg(name);
}

// Gives one change as a phrase, such as "изменена запись 3 «Мурка»".
QString NoteText(const ChangeNote& note) {
  QString what;
  switch (note.change) {
    case RecordChange::kChanged:
      what = QStringLiteral("изменена");
      break;
    case RecordChange::kAdded:
      what = QStringLiteral("добавлена");
      break;
    case RecordChange::kDeleted:
      what = QStringLiteral("удалена");
      break;
  }
  // The name goes in last: arg() fills the lowest place marker left in the whole string, so a
  // nickname holding "%2" would otherwise swallow the place number.
  return QStringLiteral("%1 запись %2 %3").arg(what).arg(note.place).arg(Named(note.record));
}

// "и ещё 3" after the first few of a long list.
QString Listed(QStringList items) {
  // Signed, so a short list gives a negative number and stays whole. With 11 items it is 3: eight
  // are kept and "и ещё 3" follows; with exactly eight nothing is added.
  const qsizetype more = items.size() - kNotesShown;
  if (more > 0) {
    items.resize(kNotesShown);
    items << QStringLiteral("и ещё %1").arg(more);
  }
  return items.join(QStringLiteral(", "));
}

// `others` is true when there are conflicts, which FileChangedText names in a sentence of their
// own. An empty list then reads "no other changes", so that it does not deny them.
QString NotesLine(const QString& side, const std::vector<ChangeNote>& notes, bool others) {
  QStringList items;
  for (const ChangeNote& note : notes) items << NoteText(note);
  if (items.isEmpty()) {
    return QStringLiteral("%1: %2.").arg(
        side, others ? QStringLiteral("других изменений нет") : QStringLiteral("изменений нет"));
  }
  // Both texts go in by one call, which fills the places in a single pass: a "%1" inside a
  // record's name stays as it is.
  return QStringLiteral("%1: %2.").arg(side, Listed(items));
}

// A version of a record, field under field, as the card names them.
QString VersionText(const std::optional<ZooRecord>& record) {
  // No record here means that this side deleted it, which can be chosen like any other version.
  if (!record) return QStringLiteral("Запись удалена");
  return QStringLiteral("Вид животного: %1\nКличка: %2\nВозраст: %3\nВес, кг: %4")
      .arg(platform::FromCp1251(record->Species), platform::FromCp1251(record->Nickname))
      .arg(record->Age)
      .arg(QString::fromStdString(WeightToText(record->Weight, platform::DecimalSeparator())));
}

// One row of the chooser: the record, then the keeper's and the file's
// version as two choices, the keeper's chosen.
QButtonGroup* AddConflictRow(QGridLayout* grid, int row, const MergeConflict& conflict,
                             QWidget* owner) {
  grid->addWidget(
      new QLabel(
          QStringLiteral("Запись %1\n%2").arg(conflict.base_place).arg(Named(conflict.base))),
      row, 0, Qt::AlignTop);
  // A group for each row: radio buttons under one parent exclude each other by default, so without
  // it a choice in one row would clear the choices in the others. The dialog owns the group.
  auto* group = new QButtonGroup(owner);
  auto* mine = new QRadioButton(VersionText(conflict.mine));
  auto* theirs = new QRadioButton(VersionText(conflict.theirs));
  mine->setObjectName(QStringLiteral("Mine%1").arg(row));
  theirs->setObjectName(QStringLiteral("Theirs%1").arg(row));
  // One button is checked from the start, so checkedId() finds a side even for a row the keeper
  // never touches.
  mine->setChecked(true);
  // The ids are the MergeSide values themselves; ChooseVersions casts them back.
  group->addButton(mine, static_cast<int>(MergeSide::kMine));
  group->addButton(theirs, static_cast<int>(MergeSide::kTheirs));
  grid->addWidget(mine, row, 1, Qt::AlignTop);
  grid->addWidget(theirs, row, 2, Qt::AlignTop);
  return group;
}

}  // namespace

QString FileChangedText(const RegisterMerge& merge, const QDateTime& changed) {
  const bool conflicts = !merge.conflicts.empty();
  QString text = QStringLiteral(
                     "Файл «%1» изменён другой программой после того, как вы его считали или "
                     "записали: %2.\n\n")
                     .arg(QLatin1String(kDataFileName), platform::MomentText(changed));
  text += NotesLine(QStringLiteral("В файле"), merge.theirs_changes, conflicts) + u'\n';
  text += NotesLine(QStringLiteral("У вас"), merge.mine_changes, conflicts);
  if (conflicts) {
    QStringList records;
    for (const MergeConflict& conflict : merge.conflicts) {
      records << QStringLiteral("запись %1 %2").arg(conflict.base_place).arg(Named(conflict.base));
    }
    text += QStringLiteral("\nИзменены по-разному и в файле, и у вас: %1.").arg(Listed(records));
  }
  // Without conflicts the first place is filled with nothing and the sentence ends after "обеих
  // сторон".
  text += QStringLiteral(
              "\n\n«Объединить» сохранит изменения обеих сторон%1.\n"
              "«Записать мои» запишет ваши записи; записи из файла останутся в «%2.bak».\n"
              "«Считать из файла» заменит ваши записи записями из файла; ваши вернёт Ctrl+Z.\n"
              "«Отмена» ничего не запишет и не изменит.")
              .arg(conflicts ? QStringLiteral("; какую версию по-разному изменённых записей "
                                              "оставить, вы выберете")
                             : QString(),
                   QLatin1String(kDataFileName));
  return text;
}

FileChangedAnswer AskFileChanged(QWidget* parent, const RegisterMerge& merge,
                                 const QDateTime& changed) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Файл изменён"),
                  FileChangedText(merge, changed), QMessageBox::NoButton, parent);
  QPushButton* join = box.addButton(QStringLiteral("Объединить"), QMessageBox::AcceptRole);
  QPushButton* mine = box.addButton(QStringLiteral("Записать мои"), QMessageBox::DestructiveRole);
  QPushButton* file = box.addButton(QStringLiteral("Считать из файла"), QMessageBox::ResetRole);
  QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
  // With records to choose between, Enter must not start anything.
  box.setDefaultButton(merge.conflicts.empty() ? join : cancel);
  // Esc and closing the box then count as a click on this button.
  box.setEscapeButton(cancel);
  box.exec();
  // Buttons with captions of their own have no standard code for exec() to return, so the clicked
  // one is compared by pointer. Whatever is not one of the first three counts as cancel.
  if (box.clickedButton() == join) return FileChangedAnswer::kMerge;
  if (box.clickedButton() == mine) return FileChangedAnswer::kWriteMine;
  if (box.clickedButton() == file) return FileChangedAnswer::kTakeFile;
  return FileChangedAnswer::kCancel;
}

// The dialog lives on the stack and owns the widgets and groups made below, so the group pointers
// hold until the choices have been read.
bool ChooseVersions(QWidget* parent, const RegisterMerge& merge, std::vector<MergeSide>& choices) {
  QDialog dialog(parent);
  dialog.setWindowTitle(QStringLiteral("Объединение записей"));
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(new QLabel(QStringLiteral(
      "Эти записи изменены по-разному и в файле, и у вас. Выберите, какую версию каждой "
      "оставить:")));

  auto* rows = new QWidget;
  auto* grid = new QGridLayout(rows);
  grid->addWidget(new QLabel(QStringLiteral("<b>Ваша версия</b>")), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("<b>Версия в файле</b>")), 0, 2);
  // Room to spare goes to the two versions alike, not to the record's name.
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);
  std::vector<QButtonGroup*> groups;
  for (std::size_t i = 0; i < merge.conflicts.size(); ++i) {
    // Row 0 holds the headings, so conflict 0 goes to row 1 and its buttons are named Mine1 and
    // Theirs1.
    groups.push_back(AddConflictRow(grid, static_cast<int>(i) + 1, merge.conflicts[i], &dialog));
  }
  auto* scroll = new QScrollArea;
  // The rows are put in only after their layout is filled, since the size hints read below depend
  // on it.
  scroll->setWidget(rows);
  scroll->setWidgetResizable(true);
  scroll->setMinimumWidth(rows->sizeHint().width() + 24);
  // A content height of 250 gives 254; one of 900 is held to 400, and the rest is reached by
  // scrolling.
  scroll->setMinimumHeight(qMin(rows->sizeHint().height() + 4, 400));
  layout->addWidget(scroll);

  auto* buttons = new QDialogButtonBox;
  QPushButton* join =
      buttons->addButton(QStringLiteral("Объединить"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
  join->setDefault(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);

  // On cancel the caller's `choices` stays as it was.
  if (dialog.exec() != QDialog::Accepted) return false;
  choices.clear();
  // Groups were added in the order of merge.conflicts, so choices[i] is the side for conflicts[i].
  for (QButtonGroup* group : groups) choices.push_back(static_cast<MergeSide>(group->checkedId()));
  return true;
}
