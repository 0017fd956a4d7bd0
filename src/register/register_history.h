// Undo and redo of the commands that change the register. Each step keeps
// the whole register before and after it: fifty records are small, and a
// whole register brought back is exactly the one the keeper had, however the
// command changed it. No Qt here.
#pragma once

#include <cstddef>
#include <deque>

#include "register/zoo_table.h"

// What a step did, for the status line after it is undone or redone.
enum class StepKind { kAppend, kChange, kDelete, kLoad, kRecovery, kMerge, kImport };

struct RegisterStep {
  StepKind kind;
  ZooTable before;
  ZooTable after;
  // The slot of the record the step touched: the one stored or deleted,
  // 0 after a load or a recovery, the one shown after a merge, the first
  // record brought in by an import. The card shows it after an undo or
  // redo.
  int touched;
};

class RegisterHistory {
 public:
  // The most steps kept: the oldest goes when one more is done. A step
  // keeps two registers of about 8.4 KB each, so the history holds at
  // most about 8.4 MB however long the program runs.
  static constexpr std::size_t kMaxSteps = 500;

  // A step just done, unless it left the records as they were. Steps that
  // had been undone can no longer be redone.
  void Record(StepKind kind, const ZooTable& before, const ZooTable& after, int touched);

  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < steps_.size(); }

  // The step to take back (put its `before` in place) or to do again (its
  // `after`). Only when CanUndo / CanRedo.
  const RegisterStep& Undo();
  const RegisterStep& Redo();

 private:
  std::deque<RegisterStep> steps_;
  // Steps done and not undone: steps_[0 .. done_).
  std::size_t done_ = 0;
};

// The slot to show of `table` for a step that touched `touched`: that slot
// when it holds a record, else the nearest record (the last one, after an
// appended record was taken back), 0 for an empty register.
int SlotToShow(const ZooTable& table, int touched);
