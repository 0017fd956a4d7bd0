#include "register/register_history.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

constexpr StepKind kKinds[] = {StepKind::kAppend, StepKind::kChange, StepKind::kDelete,
                               StepKind::kLoad, StepKind::kRecovery};

// The register before (or after) step `n` of a script: told apart by its
// first record's number and its count.
ZooTable RegisterOf(int n, bool after) {
  ZooTable table;
  table.Count = after ? 2 : 1;
  table.Slots[0].Number = n * 10 + (after ? 1 : 0);
  return table;
}

void Record(RegisterHistory& history, int n) {
  history.Record(kKinds[n % 5], RegisterOf(n, false), RegisterOf(n, true), n);
}

// A step that the history gave back is step `n` as it was recorded.
void ExpectStep(const RegisterStep& step, int n) {
  EXPECT_EQ(step.kind, kKinds[n % 5]);
  EXPECT_EQ(step.touched, n);
  EXPECT_EQ(step.before.Slots[0].Number, n * 10);
  EXPECT_EQ(step.before.Count, 1);
  EXPECT_EQ(step.after.Slots[0].Number, n * 10 + 1);
  EXPECT_EQ(step.after.Count, 2);
}

// A script of what the keeper does: "r3" records step 3, "u3" undoes and
// expects step 3 back, "d3" redoes and expects step 3. Then whether there
// is something to undo and to redo.
struct ScriptCase {
  const char* name;
  const char* script;
  bool can_undo;
  bool can_redo;
};

void PrintTo(const ScriptCase& c, std::ostream* os) {
  *os << c.name << ": " << c.script;
}

class HistoryScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(HistoryScript, GivesBackTheStepsInTurn) {
  const ScriptCase& c = GetParam();
  RegisterHistory history;
  std::istringstream script(c.script);
  std::string word;
  while (script >> word) {
    SCOPED_TRACE(word);
    const int n = std::stoi(word.substr(1));
    switch (word[0]) {
      case 'r':
        Record(history, n);
        ASSERT_TRUE(history.CanUndo());
        ASSERT_FALSE(history.CanRedo());
        break;
      case 'u':
        ASSERT_TRUE(history.CanUndo());
        ExpectStep(history.Undo(), n);
        ASSERT_TRUE(history.CanRedo());
        break;
      case 'd':
        ASSERT_TRUE(history.CanRedo());
        ExpectStep(history.Redo(), n);
        ASSERT_TRUE(history.CanUndo());
        break;
      default:
        FAIL() << "no such action";
    }
  }
  EXPECT_EQ(history.CanUndo(), c.can_undo);
  EXPECT_EQ(history.CanRedo(), c.can_redo);
}

INSTANTIATE_TEST_SUITE_P(
    RegisterHistory, HistoryScript,
    ::testing::Values(
        ScriptCase{"nothing done", "", false, false}, ScriptCase{"a step", "r1", true, false},
        ScriptCase{"a step undone", "r1 u1", false, true},
        ScriptCase{"a step undone and redone", "r1 u1 d1", true, false},
        ScriptCase{"undo takes back the newest first", "r1 r2 r3 u3 u2 u1", false, true},
        ScriptCase{"redo does again the oldest undone first", "r1 r2 r3 u3 u2 u1 d1 d2 d3", true,
                   false},
        ScriptCase{"undo after a redo", "r1 r2 u2 u1 d1 u1 d1 d2 u2", true, true},
        ScriptCase{"a new step after an undo: what was undone cannot be redone",
                   "r1 r2 r3 u3 u2 r4 u4 u1", false, true},
        ScriptCase{"a new step after an undo: redo gives the new step", "r1 r2 u2 r3 u3 d3", true,
                   false},
        ScriptCase{"a new step after undoing everything", "r1 r2 u2 u1 r3 u3 d3", true, false}));

// The record the card shows after an undo or a redo.
struct SlotCase {
  int count;
  int touched;
  int shown;
};

void PrintTo(const SlotCase& c, std::ostream* os) {
  *os << "count " << c.count << ", touched " << c.touched;
}

class SlotToShowTest : public ::testing::TestWithParam<SlotCase> {};

TEST_P(SlotToShowTest, ShowsTheTouchedRecordOrTheNearest) {
  const SlotCase& c = GetParam();
  ZooTable table;
  table.Count = c.count;
  EXPECT_EQ(SlotToShow(table, c.touched), c.shown);
}

INSTANTIATE_TEST_SUITE_P(RegisterHistory, SlotToShowTest,
                         ::testing::Values(
                             // The record stored or deleted is still there.
                             SlotCase{5, 0, 0}, SlotCase{5, 2, 2}, SlotCase{5, 4, 4},
                             // An appended record was taken back: the last one.
                             SlotCase{5, 5, 4}, SlotCase{1, 7, 0},
                             // A full register after a delete is undone.
                             SlotCase{MaxRecords, MaxRecords - 1, MaxRecords - 1},
                             // An empty register has slot 0 alone.
                             SlotCase{0, 0, 0}, SlotCase{0, 3, 0}));

}  // namespace
