#include "register/register_history.h"

#include <algorithm>

void RegisterHistory::Record(StepKind kind, const ZooTable& before, const ZooTable& after,
                             int touched) {
  // A command that changed nothing (a record stored as it was) is no step:
  // taking it back would seem to do nothing.
  if (SameRecords(before, after)) return;
  steps_.resize(done_);
  // The oldest step goes once the history is full.
  if (steps_.size() >= kMaxSteps) steps_.pop_front();
  steps_.push_back(RegisterStep{kind, before, after, touched});
  done_ = steps_.size();
}

const RegisterStep& RegisterHistory::Undo() {
  return steps_[--done_];
}

const RegisterStep& RegisterHistory::Redo() {
  return steps_[done_++];
}

int SlotToShow(const ZooTable& table, int touched) {
  if (table.Count <= 0) return 0;
  return std::clamp(touched, 0, table.Count - 1);
}
