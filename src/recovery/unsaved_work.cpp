/*
 * Ties together the undo history, the recovery copy and the bytes last exchanged with the data
 * file. A new step is recorded in the history, while undo and redo move through it; all three then
 * pass the resulting register to Keep, which either drops the copy or tries to write a fresh one.
 * Saved sets the bytes that Keep compares with.
 */
#include "recovery/unsaved_work.h"

#include <utility>

#include "datafile/datafile.h"

namespace recovery {

namespace {

// What an undone or redone step did, for the status line.
QString StepText(StepKind kind) {
  switch (kind) {
    case StepKind::kAppend:
      return QStringLiteral("добавление записи");
    case StepKind::kChange:
      return QStringLiteral("изменение записи");
    case StepKind::kDelete:
      return QStringLiteral("удаление записи");
    case StepKind::kLoad:
      return QStringLiteral("чтение из файла");
    case StepKind::kRecovery:
      return QStringLiteral("восстановление записей");
    case StepKind::kMerge:
      return QStringLiteral("объединение с файлом");
    case StepKind::kImport:
      return QStringLiteral("импорт из CSV");
  }
  return {};
}

}  // namespace

UnsavedWork::UnsavedWork(QString store_folder) : copies_(std::move(store_folder)) {}

void UnsavedWork::Saved(const ZooTable& table) {
  saved_register_ = FormatDataFile(table);
  copies_.Drop();
}

QString UnsavedWork::StepDone(StepKind kind, const ZooTable& before, const ZooTable& after,
                              int touched) {
  history_.Record(kind, before, after, touched);
  return Keep(after);
}

Restored UnsavedWork::Undo() {
  const RegisterStep& step = history_.Undo();
  return Restore(step.before, step, QStringLiteral("Отменено"));
}

Restored UnsavedWork::Redo() {
  const RegisterStep& step = history_.Redo();
  return Restore(step.after, step, QStringLiteral("Возвращено"));
}

Restored UnsavedWork::Restore(const ZooTable& table, const RegisterStep& step, const QString& how) {
  // An undone append at slot 4 leaves 4 records, so SlotToShow gives 3, the last one.
  Restored restored{table,
                    SlotToShow(table, step.touched),
                    QStringLiteral("%1: %2").arg(how, StepText(step.kind)),
                    {}};
  restored.warning = Keep(table);
  return restored;
}

QString UnsavedWork::Keep(const ZooTable& table) {
  // Comparing file bytes also catches an undo back to the saved state, which needs no copy.
  if (FormatDataFile(table) == saved_register_) {
    copies_.Drop();
    return {};
  }
  QString reason;
  // The write is tried even after the warning was given; only the message is held back.
  if (copies_.Keep(table, WorkingFolder(), &reason) || told_copy_failure_) return {};
  told_copy_failure_ = true;
  return QStringLiteral(
             "Не удаётся отложить копию несохранённых записей: %1.\n\n"
             "Пока это так, то, что не записано в файл, пропадёт при выходе или "
             "сбое. Команды работают как прежде; записывайте данные в файл.")
      .arg(reason);
}

std::optional<Offer> UnsavedWork::CopyToOffer() const {
  // Read once, so the search and the offer name the same folder.
  QString folder = WorkingFolder();
  std::optional<FoundCopy> copy = copies_.Newest(folder);
  if (!copy) return std::nullopt;
  return Offer{std::move(*copy), std::move(folder)};
}

void UnsavedWork::Discard(const Offer& offer) {
  copies_.Remove(offer.copy);
}

// The recovered work now lives in this run's copy; the copy it came from
// goes only once it does, so that a kill right now still loses nothing.
void UnsavedWork::Recovered(const Offer& offer) {
  // Keep makes no copy when the recovered register equals the file, hence the second test. If
  // neither holds, the offered copy stays.
  if (copies_.UpToDate() || FormatDataFile(offer.copy.table) == saved_register_)
    copies_.Remove(offer.copy);
}

}  // namespace recovery
