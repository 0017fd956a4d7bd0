// Two keepers' registers merged three ways, record by record, as a version
// control system merges the lines of a file: the register both started from
// (the base), the keeper's own and the one another program saved since. A
// record changed, added or deleted on one side only keeps that change; the
// same change on both sides is taken once; records added on both sides at
// the same place are all kept; a record the two sides changed differently
// (or one changed and the other deleted) is the keeper's to choose.
//
// Records are compared whole, field for field, weights to the last bit. The
// numbers a delete renumbers are no change of their own: a record is
// compared by how far its number stands from its place (0 in every register
// the program makes), which a delete before it leaves alone; the merged
// register numbers its records again by their new places the same way.
// No Qt here.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "register/zoo_table.h"

// Whose version of a record the merge takes where the two sides disagree.
enum class MergeSide { kMine, kTheirs };

// What one side did to a record since the base.
enum class RecordChange { kChanged, kAdded, kDeleted };

struct ChangeNote {
  RecordChange change;
  // From 1: the record's place in that side's register; for a deleted
  // record, its place in the base.
  int place;
  // The record as that side holds it (a deleted one as the base held it).
  ZooRecord record;
};

// A record of the base that the two sides changed differently, or that one
// changed and the other deleted.
struct MergeConflict {
  int base_place;  // from 1
  ZooRecord base;
  // Each side's version; none where that side deleted the record.
  std::optional<ZooRecord> mine;
  std::optional<ZooRecord> theirs;
};

struct RegisterMerge {
  // What each side changed, in register order; the records of `conflicts`
  // are not among them.
  std::vector<ChangeNote> mine_changes;
  std::vector<ChangeNote> theirs_changes;
  std::vector<MergeConflict> conflicts;

  // One place of the merged register: a record, or the conflict of that
  // index, whose chosen version (if any) stands there. Each record keeps
  // how far its number stood from its place on the side it comes from.
  struct Piece {
    int conflict = -1;
    ZooRecord record = {};
    std::int32_t offset = 0;
    std::int32_t mine_offset = 0;
    std::int32_t theirs_offset = 0;
  };
  std::vector<Piece> pieces;
};

// Merges `mine` and `theirs`, both changed from `base`. Only the records in
// use (Count) of each register count.
RegisterMerge MergeRegisters(const ZooTable& base, const ZooTable& mine, const ZooTable& theirs);

// The merged register, each conflict settled by `choices` (one side per
// conflict, in order; a missing choice takes the keeper's version), its
// records numbered by their places. None when it would hold more than
// MaxRecords records. Current is 0.
std::optional<ZooTable> MergedRegister(const RegisterMerge& merge,
                                       const std::vector<MergeSide>& choices);
