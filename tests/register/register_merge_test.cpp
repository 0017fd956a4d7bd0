#include "register/register_merge.h"

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A register written as words, one a record: "b" is the animal b (age 1,
// weight 1.5), "b=4" the same animal aged 4, "b#20" one numbered 20. A
// record without "#" is numbered by its place, as the program numbers
// records.
ZooTable Register(const std::string& words) {
  ZooTable table;
  std::istringstream in(words);
  std::string word;
  while (in >> word) {
    ZooRecord& record = table.Slots[table.Count];
    record = ZooRecord{};
    record.Number = table.Count + 1;
    if (const auto hash = word.find('#'); hash != std::string::npos) {
      record.Number = std::stoi(word.substr(hash + 1));
      word.erase(hash);
    }
    record.Age = 1;
    if (const auto equals = word.find('='); equals != std::string::npos) {
      record.Age = std::stoi(word.substr(equals + 1));
      word.erase(equals);
    }
    CopyField(record.Species, "Species");
    CopyField(record.Nickname, word.c_str());
    record.Weight = 1.5;
    ++table.Count;
  }
  return table;
}

// The register in the words Register reads, every number given.
std::string Words(const ZooTable& table) {
  std::string words;
  for (int i = 0; i < table.Count; ++i) {
    const ZooRecord& r = table.Slots[i];
    if (!words.empty()) words += ' ';
    // Appended piece by piece: MinGW's GCC 12 warns, wrongly, of an
    // overlapping copy in the one long sum of strings.
    words += r.Nickname;
    if (r.Age != 1) words.append("=").append(std::to_string(r.Age));
    words.append("#").append(std::to_string(r.Number));
  }
  return words;
}

std::string Expected(const std::string& words) {
  return Words(Register(words));
}

struct MergeCase {
  const char* name;
  const char* base;
  const char* mine;
  const char* theirs;
  // The merged register with every conflict settled the keeper's way, and
  // the file's way (the same when nothing conflicts).
  const char* merged_mine;
  const char* merged_theirs;
  std::size_t conflicts;
};

void PrintTo(const MergeCase& c, std::ostream* os) {
  *os << c.name;
}

class MergeTable : public ::testing::TestWithParam<MergeCase> {};

TEST_P(MergeTable, MergesRecordByRecord) {
  const MergeCase& c = GetParam();
  const RegisterMerge merge =
      MergeRegisters(Register(c.base), Register(c.mine), Register(c.theirs));
  EXPECT_EQ(merge.conflicts.size(), c.conflicts);
  const std::optional<ZooTable> mine =
      MergedRegister(merge, std::vector<MergeSide>(c.conflicts, MergeSide::kMine));
  const std::optional<ZooTable> theirs =
      MergedRegister(merge, std::vector<MergeSide>(c.conflicts, MergeSide::kTheirs));
  ASSERT_TRUE(mine && theirs);
  EXPECT_EQ(Words(*mine), Expected(c.merged_mine));
  EXPECT_EQ(Words(*theirs), Expected(c.merged_theirs));
}

constexpr MergeCase kMergeCases[] = {
    {"nothing changed", "a b c", "a b c", "a b c", "a b c", "a b c", 0},
    {"only mine changed", "a b c", "a b=2 c", "a b c", "a b=2 c", "a b=2 c", 0},
    {"only the file changed", "a b c", "a b c", "a b=3 c", "a b=3 c", "a b=3 c", 0},
    {"different records changed", "a b c d", "a b=2 c d", "a b c d=4", "a b=2 c d=4", "a b=2 c d=4",
     0},
    {"neighbours changed", "a b c d", "a b=2 c d", "a b c=3 d", "a b=2 c=3 d", "a b=2 c=3 d", 0},
    {"the same change on both sides", "a b c", "a b=2 c", "a b=2 c", "a b=2 c", "a b=2 c", 0},
    {"adds at the end on both sides", "a b c", "a b c d", "a b c e", "a b c e d", "a b c e d", 0},
    {"the same add on both sides", "a b c", "a b c d", "a b c d", "a b c d", "a b c d", 0},
    {"adds on both sides, one alike", "a", "a b c", "a b d", "a b d c", "a b d c", 0},
    {"adds to an empty register", "", "a b", "c", "c a b", "c a b", 0},
    {"a delete on one side, a later change on the other", "a b c d e", "a c d e", "a b c d e=9",
     "a c d e=9", "a c d e=9", 0},
    {"a delete next to a change", "a b c d", "a c d", "a b c=3 d", "a c=3 d", "a c=3 d", 0},
    {"the file deleted, mine changed later", "a b c d", "a b c d=4", "a c d", "a c d=4", "a c d=4",
     0},
    {"a delete on each side", "a b c d", "a c d", "a b c", "a c", "a c", 0},
    {"the same delete on both sides", "a b c", "a c", "a c", "a c", "a c", 0},
    {"a change and an add after it", "a b", "a b=2 c", "a b d", "a b=2 d c", "a b=2 d c", 0},
    {"a delete and an add on one side, a change on the other", "a b c", "a c d", "a b c=3",
     "a c=3 d", "a c=3 d", 0},
    {"changed differently", "a b c", "a b=2 c", "a b=3 c", "a b=2 c", "a b=3 c", 1},
    {"changed on one side, deleted on the other", "a b c", "a b=2 c", "a c", "a b=2 c", "a c", 1},
    {"deleted on my side, changed in the file", "a b c", "a c", "a b=3 c", "a c", "a b=3 c", 1},
    {"a delete beside a change on one side, the change made otherwise on the other", "a b c d",
     "a c=3 d", "a b c=5 d", "a c=3 d", "a c=5 d", 1},
    {"two conflicts and a change between", "a b c d", "a=2 b c=2 d", "a=3 b=3 c=3 d",
     "a=2 b=3 c=2 d", "a=3 b=3 c=3 d", 2},
    {"numbers a file gave keep their distance", "a#10 b#20 c#30", "b#19 c#29", "a#10 b#20 c=5#30",
     "b#19 c=5#29", "b#19 c=5#29", 0},
};

INSTANTIATE_TEST_SUITE_P(Registers, MergeTable, ::testing::ValuesIn(kMergeCases));

// What the question tells the keeper: each side's changes by place, and the
// records both changed differently.
TEST(MergeNotes, NameEachSidesChangesAndTheConflicts) {
  const RegisterMerge merge =
      MergeRegisters(Register("a b c d e"), Register("a c d=4 e f"), Register("a b c d=5 e=9 g"));
  ASSERT_EQ(merge.mine_changes.size(), 2u);
  EXPECT_EQ(merge.mine_changes[0].change, RecordChange::kDeleted);
  EXPECT_EQ(merge.mine_changes[0].place, 2);
  EXPECT_STREQ(merge.mine_changes[0].record.Nickname, "b");
  EXPECT_EQ(merge.mine_changes[1].change, RecordChange::kAdded);
  EXPECT_EQ(merge.mine_changes[1].place, 5);
  EXPECT_STREQ(merge.mine_changes[1].record.Nickname, "f");

  ASSERT_EQ(merge.theirs_changes.size(), 2u);
  EXPECT_EQ(merge.theirs_changes[0].change, RecordChange::kChanged);
  EXPECT_EQ(merge.theirs_changes[0].place, 5);
  EXPECT_EQ(merge.theirs_changes[0].record.Age, 9);
  EXPECT_EQ(merge.theirs_changes[1].change, RecordChange::kAdded);
  EXPECT_EQ(merge.theirs_changes[1].place, 6);

  ASSERT_EQ(merge.conflicts.size(), 1u);
  EXPECT_EQ(merge.conflicts[0].base_place, 4);
  ASSERT_TRUE(merge.conflicts[0].mine && merge.conflicts[0].theirs);
  EXPECT_EQ(merge.conflicts[0].mine->Age, 4);
  EXPECT_EQ(merge.conflicts[0].theirs->Age, 5);
}

// Two keepers who each filled most of the register: the merge would hold
// more than the register can, and says so rather than cut records off.
TEST(MergeLimits, MoreThanTheRegisterHoldsIsNoRegister) {
  std::string mine;
  std::string theirs;
  for (int i = 0; i < 30; ++i) {
    mine += " m" + std::to_string(i);
    theirs += " t" + std::to_string(i);
  }
  const RegisterMerge merge = MergeRegisters(Register(""), Register(mine), Register(theirs));
  EXPECT_FALSE(MergedRegister(merge, {}).has_value());
}

}  // namespace
