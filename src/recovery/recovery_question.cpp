/*
 * Builds the Russian text that describes a found recovery copy and asks the keeper, in a modal
 * box, what to do with it. The text function only reads the copy; the box function shows that text
 * and turns the clicked button into an answer. Neither changes the copy or the data file, so
 * acting on the answer is left to the caller.
 */
#include "recovery/recovery_question.h"

#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

#include "datafile/datafile.h"
#include "platform/platform.h"

namespace recovery {

namespace {

// Enough nicknames to recognise the work, few enough for one line.
constexpr int kNicknamesShown = 3;

}  // namespace

QString RecoveryQuestionText(const FoundCopy& copy) {
  QString text = QStringLiteral("Найдены несохранённые записи, отложенные %1.\n")
                     .arg(platform::MomentText(copy.made));
  const int count = copy.table.Count;
  text += QStringLiteral("Записей: %1.").arg(count);
  if (count > 0) {
    QStringList nicknames;
    // Stops at the smaller of the two counts: 2 records give both names, 5 give the first three
    // and the ending « и другие».
    for (int i = 0; i < count && i < kNicknamesShown; ++i) {
      nicknames << QStringLiteral("«%1»").arg(platform::FromCp1251(copy.table.Slots[i].Nickname));
    }
    // One arg call fills both places, so a nickname that contains "%2" is shown as typed and not
    // replaced.
    text += QStringLiteral("\nКлички: %1%2.")
                .arg(nicknames.join(QStringLiteral(", ")),
                     count > kNicknamesShown ? QStringLiteral(" и другие") : QString());
  }
  if (!copy.notice.isEmpty()) text += QStringLiteral("\n\n") + copy.notice;
  if (copy.file_saved.isValid()) {
    text += QStringLiteral(
                "\n\nФайл «%1» записан уже после того, как эти записи были отложены: %2. "
                "Если записать восстановленные записи в файл, они заменят то, что в нём; "
                "прежний файл останется в «%1.bak».")
                .arg(QLatin1String(kDataFileName), platform::MomentText(copy.file_saved));
  }
  text += QStringLiteral("\n\nВосстановить их? Файл данных не изменится, пока вы их не запишете.");
  return text;
}

RecoveryAnswer AskToRecover(QWidget* parent, const FoundCopy& copy) {
  QMessageBox box(QMessageBox::Question, QStringLiteral("Восстановление записей"),
                  RecoveryQuestionText(copy), QMessageBox::NoButton, parent);
  QPushButton* recover = box.addButton(QStringLiteral("Восстановить"), QMessageBox::AcceptRole);
  QPushButton* discard = box.addButton(QStringLiteral("Отбросить"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
  box.setDefaultButton(recover);
  box.setEscapeButton(cancel);
  box.exec();
  // Everything but the first two buttons, Esc included, falls through to kCancel.
  if (box.clickedButton() == recover) return RecoveryAnswer::kRecover;
  if (box.clickedButton() == discard) return RecoveryAnswer::kDiscard;
  return RecoveryAnswer::kCancel;
}

}  // namespace recovery
