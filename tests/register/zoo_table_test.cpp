/*
 * Exercises the register's table through its public fields and methods: loading, moving, deleting,
 * committing and clearing. Slots, Count and Current are the shared state: records fill the slots
 * below Count, and Current may also stand on a slot that holds none. The tests often set Count or
 * Current directly and then call one method, so each position is reached without a long run of
 * calls. Much of the checking concerns what is left in the slots behind the last record.
 */
#include "register/zoo_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Windows-1251 bytes of the texts the tests look for.
const char* const kCat = "\xCA\xEE\xF8\xEA\xE0";           // Кошка
const char* const kSima = "\xD1\xE8\xEC\xE0";              // Сима
const char* const kGiraffe = "\xC6\xE8\xF0\xE0\xF4";       // Жираф
const char* const kTiger = "\xD2\xE8\xE3\xF0";             // Тигр
const char* const kRoeDeer = "\xCA\xEE\xF1\xF3\xEB\xFF";   // Косуля
const char* const kBoa = "\xD3\xE4\xE0\xE2";               // Удав
const char* const kBear = "\xCC\xE5\xE4\xE2\xE5\xE4\xFC";  // Медведь

// GoogleTest builds a new fixture for each test, so a test may delete or overwrite the loaded
// records without affecting the next.
class ZooTableTest : public ::testing::Test {
 protected:
  void SetUp() override { table.LoadInitialRecords(); }

  // The number is a parameter because a freed slot need not hold 0: a delete that moves an unused
  // slot up also takes one from its number, which gives -1 or -2.
  void ExpectFreedSlot(int index, int number) {
    // Adds the slot to the message of a failed check, which otherwise would not tell which call it
    // came from.
    SCOPED_TRACE("slot " + std::to_string(index));
    const ZooRecord& slot = table.Slots[index];
    EXPECT_EQ(slot.Number, number);
    EXPECT_STREQ(slot.Species, "");
    EXPECT_STREQ(slot.Nickname, "");
    EXPECT_EQ(slot.Age, 0);
    EXPECT_EQ(slot.Weight, 0.0);
  }

  ZooTable table;
};

// Adding as the starting mode matters to the tests below that commit entries without setting
// EntryMode first.
TEST(ZooTableStart, StartsClearedAndAdding) {
  ZooTable table;
  EXPECT_EQ(table.Count, 0);
  EXPECT_EQ(table.Current, 0);
  EXPECT_EQ(table.EntryMode, Adding);
  for (const ZooRecord& slot : table.Slots) {
    EXPECT_EQ(slot.Number, 0);
    EXPECT_EQ(slot.Species[0], '\0');
  }
}

TEST_F(ZooTableTest, LoadsTheSevenBuiltInAnimals) {
  EXPECT_EQ(table.Count, 7);
  EXPECT_EQ(table.Current, 0);
  EXPECT_EQ(table.Slots[0].Number, 1);
  EXPECT_STREQ(table.Slots[0].Species, kCat);
  EXPECT_STREQ(table.Slots[0].Nickname, kSima);
  EXPECT_EQ(table.Slots[0].Age, 5);
  // An exact comparison: the field must keep the same double as the literal, with no rounding on
  // the way.
  EXPECT_EQ(table.Slots[0].Weight, 4.2);
  EXPECT_STREQ(table.Slots[6].Species, kBear);
  EXPECT_EQ(table.Slots[6].Number, 7);
  EXPECT_EQ(table.Slots[6].Weight, 562.0);
  ExpectFreedSlot(7, 0);
}

TEST_F(ZooTableTest, NavigationWrapsAroundBothWays) {
  struct Step {
    void (ZooTable::*move)();
    int from;
    int expected;
  };
  const Step steps[] = {
      {&ZooTable::MovePrevious, 0, 6},
      {&ZooTable::MoveNext, 6, 0},
      {&ZooTable::MovePrevious, 3, 2},
      {&ZooTable::MoveNext, 3, 4},
      {&ZooTable::MoveFirst, 5, 0},
      {&ZooTable::MoveLast, 2, 6},
      // From the freed slot behind the last record.
      {&ZooTable::MovePrevious, 7, 6},
      {&ZooTable::MoveNext, 7, 0},
  };
  for (const Step& step : steps) {
    // Each step sets its own start, so a wrong move does not spoil the steps after it.
    table.Current = step.from;
    (table.*step.move)();
    EXPECT_EQ(table.Current, step.expected) << "from " << step.from;
  }
}

// Every step of a walk through the whole register, both ways, until it comes
// round to where it began.
TEST_F(ZooTableTest, PreviousAndNextVisitEveryRecordInTurn) {
  // The first entry is the start, the other seven are the positions after each move; with seven
  // records the last equals the first.
  struct Walk {
    void (ZooTable::*move)();
    int expected[8];
  };
  const Walk walks[] = {
      {&ZooTable::MovePrevious, {6, 5, 4, 3, 2, 1, 0, 6}},
      {&ZooTable::MoveNext, {0, 1, 2, 3, 4, 5, 6, 0}},
  };
  for (const Walk& walk : walks) {
    table.Current = walk.expected[0];
    for (int step = 1; step < 8; ++step) {
      (table.*walk.move)();
      // Stops at the first wrong step, since the positions after it would be wrong as well.
      ASSERT_EQ(table.Current, walk.expected[step]) << "step " << step;
    }
  }
}

// With Count 0 the last index would come out as Count - 1 = -1, which must not reach Current.
TEST(ZooTableNavigation, OneRecordAndEmptyTableStayOnSlotZero) {
  for (int count : {1, 0}) {
    ZooTable table;
    table.Count = count;
    for (auto move : {&ZooTable::MovePrevious, &ZooTable::MoveNext, &ZooTable::MoveLast,
                      &ZooTable::MoveFirst}) {
      (table.*move)();
      EXPECT_EQ(table.Current, 0) << "count " << count;
    }
  }
}

// The records from slots 3 to 6 move to 2 to 5 and their numbers 4 to 7 become 3 to 6. Current
// keeps its index and so shows the record that followed the deleted one.
TEST_F(ZooTableTest, DeletingInTheMiddleMovesAndRenumbers) {
  table.Current = 2;
  table.DeleteCurrent();
  EXPECT_EQ(table.Count, 6);
  EXPECT_EQ(table.Current, 2);
  const char* const species[] = {kTiger, kRoeDeer, kBoa, kBear};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(table.Slots[2 + i].Species, species[i]);
    EXPECT_EQ(table.Slots[2 + i].Number, 3 + i);
  }
  ExpectFreedSlot(6, -1);
}

// Current equals Count here and designates no record; from there next leads to the first record
// and previous to the last one, slot 5.
TEST_F(ZooTableTest, DeletingTheLastLeavesCurrentOnTheFreedSlot) {
  table.Current = 6;
  table.DeleteCurrent();
  EXPECT_EQ(table.Count, 6);
  EXPECT_EQ(table.Current, 6);
  ExpectFreedSlot(6, -1);
  table.MoveNext();
  EXPECT_EQ(table.Current, 0);
  // MoveNext has left the freed slot, so Current is put back to try the other direction.
  table.Current = 6;
  table.MovePrevious();
  EXPECT_EQ(table.Current, 5);
}

// The first delete leaves -1 in slot 6. The second moves that slot into slot 5, making it -2, and
// slot 6 again takes the unused slot 7, 0 - 1 = -1.
TEST_F(ZooTableTest, DeletingTheFirstTwice) {
  table.DeleteCurrent();
  table.DeleteCurrent();
  EXPECT_EQ(table.Count, 5);
  EXPECT_STREQ(table.Slots[0].Species, kGiraffe);
  EXPECT_EQ(table.Slots[0].Number, 1);
  ExpectFreedSlot(5, -2);
  ExpectFreedSlot(6, -1);
}

// Renumbering takes one from each number that moves up and does not count the places anew: 5 and 9
// become 4 and 8, not 1 and 2.
TEST_F(ZooTableTest, OutOfSequenceNumbersStayOutOfSequence) {
  table.Count = 3;
  table.Slots[0].Number = 1;
  table.Slots[1].Number = 5;
  table.Slots[2].Number = 9;
  table.DeleteCurrent();
  EXPECT_EQ(table.Slots[0].Number, 4);
  EXPECT_EQ(table.Slots[1].Number, 8);
}

TEST_F(ZooTableTest, DeleteWithoutARecordAtCurrentRemovesNothing) {
  // The first slot behind the records and the last slot of the table.
  for (int current : {7, 49}) {
    table.Current = current;
    table.DeleteCurrent();
    EXPECT_EQ(table.Count, 7);
  }
  ZooTable empty;
  empty.DeleteCurrent();
  EXPECT_EQ(empty.Count, 0);
}

// A full table has no unused slot to move into the last place, so that slot ends with number 0,
// not the -1 seen in a partly filled table.
TEST(ZooTableFull, DeletingFromAFullTableClearsTheLastSlot) {
  ZooTable table;
  for (int i = 0; i < MaxRecords; ++i) {
    ASSERT_TRUE(table.CommitEntry(i + 1, "x", "y", i, i));
  }
  // A commit into a full table reports false and leaves Count as it was.
  EXPECT_FALSE(table.CommitEntry(51, "z", "z", 0, 0));
  EXPECT_EQ(table.Count, MaxRecords);
  table.Current = 10;
  table.DeleteCurrent();
  EXPECT_EQ(table.Count, MaxRecords - 1);
  EXPECT_EQ(table.Slots[10].Number, 11);
  EXPECT_EQ(table.Slots[48].Number, 49);
  // Age was set to the slot index and is not renumbered, so 49 proves that the last record itself
  // moved down from slot 49.
  EXPECT_EQ(table.Slots[48].Age, 49);
  EXPECT_EQ(table.Slots[49].Number, 0);
  EXPECT_STREQ(table.Slots[49].Species, "");
}

// An appended record goes to the old Count, slot 7, and becomes the current one. An edit replaces
// the record at Current and leaves Count, Current and the mode alone.
TEST_F(ZooTableTest, CommitAppendsWhileAddingAndOverwritesWhileEditing) {
  ASSERT_TRUE(table.CommitEntry(8, "A", "B", 4, 190));
  EXPECT_EQ(table.Count, 8);
  EXPECT_EQ(table.Current, 7);
  EXPECT_STREQ(table.Slots[7].Species, "A");
  EXPECT_EQ(table.Slots[7].Weight, 190.0);

  table.EntryMode = Editing;
  table.Current = 2;
  ASSERT_TRUE(table.CommitEntry(3, "C", "D", 1, 2.5));
  EXPECT_EQ(table.Count, 8);
  EXPECT_EQ(table.Current, 2);
  EXPECT_STREQ(table.Slots[2].Nickname, "D");
  EXPECT_EQ(table.EntryMode, Editing);
}

// With six records left, Current 6 is outside them, so the commit must return false and not write
// into the freed slot.
TEST_F(ZooTableTest, EditingWithoutARecordAtCurrentStoresNothing) {
  table.Current = 6;
  table.DeleteCurrent();  // Current now designates the freed slot
  table.EntryMode = Editing;
  EXPECT_FALSE(table.CommitEntry(9, "lost", "lost", 1, 1));
  ExpectFreedSlot(6, -1);
}

TEST_F(ZooTableTest, TextsAreCutToTheirFields) {
  const std::string long_text(200, 'w');
  ASSERT_TRUE(table.CommitEntry(8, long_text.c_str(), long_text.c_str(), 1, 1));
  const ZooRecord& slot = table.Slots[7];
  EXPECT_EQ(std::strlen(slot.Species), kSpeciesSize - 1);
  EXPECT_EQ(std::strlen(slot.Nickname), kNicknameSize - 1);
  EXPECT_EQ(slot.Age, 1);  // the field behind the nickname is untouched
}

TEST_F(ZooTableTest, ResetClearsOnlyTheRecordsInUse) {
  // A mark behind the last record: it must survive, which shows that clearing stops at Count.
  table.Slots[7].Number = 42;
  table.Current = 3;
  table.ResetRecords();
  EXPECT_EQ(table.Count, 7);
  EXPECT_EQ(table.Current, 3);
  // Cleared slots hold number 0, although Count still says seven.
  for (int i = 0; i < 7; ++i) ExpectFreedSlot(i, 0);
  EXPECT_EQ(table.Slots[7].Number, 42);
}

}  // namespace
