#include "register/register_history.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

namespace {

// Two registers hold the same records, field for field, to the last bit of
// each weight; the slot shown is no part of the register.
bool SameRecords(const ZooTable& a, const ZooTable& b) {
  if (a.Count != b.Count) return false;
  for (int i = 0; i < a.Count && i < MaxRecords; ++i) {
    const ZooRecord& x = a.Slots[i];
    const ZooRecord& y = b.Slots[i];
    if (x.Number != y.Number || x.Age != y.Age ||
        std::strncmp(x.Species, y.Species, sizeof x.Species) != 0 ||
        std::strncmp(x.Nickname, y.Nickname, sizeof x.Nickname) != 0 ||
        std::bit_cast<std::uint64_t>(x.Weight) != std::bit_cast<std::uint64_t>(y.Weight))
      return false;
  }
  return true;
}

}  // namespace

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
