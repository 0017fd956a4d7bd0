// The keeper's unsaved work, as the card window asks about it: the undo
// history of the commands that change the register, the recovery copy of
// what the data file does not hold yet, and the register as this run last
// read it from or wrote it to the file. No widgets: each call says what
// the window must show or tell, and the window shows it. What the README
// promises of unsaved work ("Unsaved work is kept aside", undo and redo)
// rests on this class.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "recovery/recovery_copy.h"
#include "register/register_history.h"
#include "register/zoo_table.h"

namespace recovery {

// What the card shows after an undo or a redo.
struct Restored {
  // The register to put in place (what the card is doing, adding or
  // editing, is the window's and stays), and the slot of the record to show.
  ZooTable table;
  int slot = 0;
  // The status line: how the step was taken and what it did.
  QString status;
  // What to tell the keeper once a run: the recovery copy cannot be
  // written. Empty otherwise.
  QString warning;
};

// A copy a program that ended left behind, offered for the working folder
// it was found for.
struct Offer {
  FoundCopy copy;
  QString working_folder;
};

class UnsavedWork {
 public:
  explicit UnsavedWork(QString store_folder = DefaultStoreFolder());

  // The register `table` now equals the data file (a save or a load; at
  // start, the built-in animals, which no one needs kept aside): the
  // recovery copy goes.
  void Saved(const ZooTable& table);

  // A command changed the register from `before` to `after`; `touched` is
  // the slot of the record it stored or deleted (0 after a load or a
  // recovery). The step can be undone, and the recovery copy is brought up
  // to date, or removed when the register holds nothing unsaved. Returns
  // what to tell the keeper, once a run, when the copy cannot be written;
  // else empty.
  QString StepDone(StepKind kind, const ZooTable& before, const ZooTable& after, int touched);

  bool CanUndo() const { return history_.CanUndo(); }
  bool CanRedo() const { return history_.CanRedo(); }

  // Takes back the last step, or does again the last one taken back, and
  // keeps the copy as after a step. Only when CanUndo / CanRedo.
  Restored Undo();
  Restored Redo();

  // The newest copy for the working folder that no running program holds,
  // if any.
  std::optional<Offer> CopyToOffer() const;

  // The keeper discarded the offered copy: it goes, and every older one of
  // its folder.
  void Discard(const Offer& offer);

  // The offered copy's register was put in place (a step done): it goes,
  // with every older one of its folder, once this run's own copy holds the
  // work or nothing is unsaved, so that a kill right now still loses
  // nothing.
  void Recovered(const Offer& offer);

 private:
  Restored Restore(const ZooTable& table, const RegisterStep& step, const QString& how);
  QString Keep(const ZooTable& table);

  RegisterHistory history_;
  RecoveryCopies copies_;
  // The register as this run last read it from or wrote it to the data
  // file, in the file's bytes.
  std::string saved_register_;
  // A copy that cannot be written is told of once a run, not at every
  // command.
  bool told_copy_failure_ = false;
};

}  // namespace recovery
