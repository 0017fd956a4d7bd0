#include "register/register_merge.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace {

// A record as the merge compares it: its number taken as how far it stands
// from the record's place, which a delete before it does not change.
struct Entry {
  ZooRecord record;
  std::int32_t offset;
};

// Numbers may be anything a file held: they wrap instead of overflowing, as
// a delete's renumbering does.
std::int32_t Shifted(std::int32_t number, int by) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(number) +
                                   static_cast<std::uint32_t>(by));
}

std::vector<Entry> Entries(const ZooTable& table) {
  std::vector<Entry> entries;
  const int count = std::clamp<int>(table.Count, 0, MaxRecords);
  for (int i = 0; i < count; ++i)
    entries.push_back({table.Slots[i], Shifted(table.Slots[i].Number, -(i + 1))});
  return entries;
}

bool Same(const Entry& a, const Entry& b) {
  ZooRecord x = a.record;
  ZooRecord y = b.record;
  x.Number = a.offset;
  y.Number = b.offset;
  return SameFields(x, y);
}

// How many of the four fields a keeper types two records share: a changed
// record keeps most of them.
int Likeness(const Entry& a, const Entry& b) {
  const ZooRecord& x = a.record;
  const ZooRecord& y = b.record;
  int alike = 0;
  for (const bool same :
       {std::strncmp(x.Species, y.Species, sizeof x.Species) == 0,
        std::strncmp(x.Nickname, y.Nickname, sizeof x.Nickname) == 0, x.Age == y.Age,
        std::bit_cast<std::uint64_t>(x.Weight) == std::bit_cast<std::uint64_t>(y.Weight)}) {
    if (same) ++alike;
  }
  return alike;
}

using Pairs = std::vector<std::pair<int, int>>;

// The longest run of equal records common to `a` and `b`, in order, as
// pairs of indices.
Pairs CommonRecords(const std::vector<Entry>& a, const std::vector<Entry>& b) {
  const std::size_t n = a.size();
  const std::size_t m = b.size();
  std::vector<std::vector<int>> longest(n + 1, std::vector<int>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      longest[i][j] = Same(a[i], b[j]) ? longest[i + 1][j + 1] + 1
                                       : std::max(longest[i + 1][j], longest[i][j + 1]);
    }
  }
  Pairs common;
  for (std::size_t i = 0, j = 0; i < n && j < m;) {
    if (Same(a[i], b[j])) {
      common.emplace_back(static_cast<int>(i++), static_cast<int>(j++));
    } else if (longest[i + 1][j] >= longest[i][j + 1]) {
      ++i;
    } else {
      ++j;
    }
  }
  return common;
}

// Within a stretch where a side differs from the base (base records
// [b0, b1), side records [s0, s1)), which base record became which side
// record: as many pairs as the shorter stretch has records, in order, the
// most alike ones (the earliest on a tie). The base records left over were
// deleted, the side records left over added.
Pairs ChangedPairs(const std::vector<Entry>& base, int b0, int b1, const std::vector<Entry>& side,
                   int s0, int s1) {
  const int n = b1 - b0;
  const int m = s1 - s0;
  std::vector<std::vector<int>> best(n + 1, std::vector<int>(m + 1, 0));
  const auto paired = [&](int i, int j) {
    return Likeness(base[b0 + i], side[s0 + j]) + best[i + 1][j + 1];
  };
  for (int i = n - 1; i >= 0; --i) {
    for (int j = m - 1; j >= 0; --j) {
      int value = paired(i, j);
      if (n - i > m - j) value = std::max(value, best[i + 1][j]);
      if (m - j > n - i) value = std::max(value, best[i][j + 1]);
      best[i][j] = value;
    }
  }
  Pairs pairs;
  for (int i = 0, j = 0; i < n && j < m;) {
    if (best[i][j] == paired(i, j)) {
      pairs.emplace_back(b0 + i++, s0 + j++);
    } else if (n - i > m - j && best[i][j] == best[i + 1][j]) {
      ++i;
    } else {
      ++j;
    }
  }
  return pairs;
}

// What one side did to each record of the base, and what it added where.
struct SideScript {
  // Per base record: the index of the side's version, -1 when deleted.
  std::vector<int> version;
  std::vector<bool> changed;
  // Per gap before base record k (k = base size: at the end): the side's
  // records added there.
  std::vector<std::vector<int>> added;
};

// Notes one differing stretch (see ChangedPairs) in `script`.
void NoteStretch(SideScript& script, const std::vector<Entry>& base, int b0, int b1,
                 const std::vector<Entry>& side, int s0, int s1) {
  const Pairs pairs = ChangedPairs(base, b0, b1, side, s0, s1);
  for (int b = b0; b < b1; ++b) script.version[b] = -1;
  std::size_t next = 0;  // the next pair
  for (int s = s0; s < s1; ++s) {
    if (next < pairs.size() && pairs[next].second == s) {
      script.version[pairs[next].first] = s;
      script.changed[pairs[next].first] = true;
      ++next;
    } else {
      script.added[next < pairs.size() ? pairs[next].first : b1].push_back(s);
    }
  }
}

SideScript Script(const std::vector<Entry>& base, const std::vector<Entry>& side) {
  const int n = static_cast<int>(base.size());
  SideScript script{std::vector<int>(base.size(), -1), std::vector<bool>(base.size(), false),
                    std::vector<std::vector<int>>(base.size() + 1)};
  Pairs common = CommonRecords(base, side);
  common.emplace_back(n, static_cast<int>(side.size()));
  int b0 = 0;
  int s0 = 0;
  for (const auto& [b, s] : common) {
    NoteStretch(script, base, b0, b, side, s0, s);
    if (b < n) script.version[b] = s;
    b0 = b + 1;
    s0 = s + 1;
  }
  return script;
}

// Builds the merge from the three registers' records and both scripts.
class Merger {
 public:
  Merger(const ZooTable& base, const ZooTable& mine, const ZooTable& theirs)
      : base_(Entries(base)),
        mine_(Entries(mine)),
        theirs_(Entries(theirs)),
        mine_script_(Script(base_, mine_)),
        theirs_script_(Script(base_, theirs_)) {}

  RegisterMerge Merge() {
    for (std::size_t k = 0; k <= base_.size(); ++k) {
      AddBoth(mine_script_.added[k], theirs_script_.added[k]);
      if (k < base_.size()) AddBaseRecord(static_cast<int>(k));
    }
    return std::move(merge_);
  }

 private:
  void Take(const Entry& entry) {
    RegisterMerge::Piece piece;
    piece.record = entry.record;
    piece.offset = entry.offset;
    merge_.pieces.push_back(piece);
  }

  // Records both sides added at one place: all of them, those alike on both
  // sides once, the file's first (they are saved already).
  void AddBoth(const std::vector<int>& mine, const std::vector<int>& theirs) {
    std::vector<Entry> m;
    std::vector<Entry> t;
    for (int s : mine) {
      m.push_back(mine_[s]);
      merge_.mine_changes.push_back({RecordChange::kAdded, s + 1, mine_[s].record});
    }
    for (int s : theirs) {
      t.push_back(theirs_[s]);
      merge_.theirs_changes.push_back({RecordChange::kAdded, s + 1, theirs_[s].record});
    }
    std::size_t i = 0;
    std::size_t j = 0;
    for (const auto& [ti, mi] : CommonRecords(t, m)) {
      while (i < static_cast<std::size_t>(ti)) Take(t[i++]);
      while (j < static_cast<std::size_t>(mi)) Take(m[j++]);
      Take(t[i++]);
      ++j;
    }
    while (i < t.size()) Take(t[i++]);
    while (j < m.size()) Take(m[j++]);
  }

  // What a side did to base record `k`, noted among its changes.
  void Note(std::vector<ChangeNote>& notes, const SideScript& script,
            const std::vector<Entry>& side, int k) const {
    const int version = script.version[k];
    if (version < 0) {
      notes.push_back({RecordChange::kDeleted, k + 1, base_[k].record});
    } else {
      notes.push_back({RecordChange::kChanged, version + 1, side[version].record});
    }
  }

  // Takes a side's version of base record `k`: the record, or nothing when
  // that side deleted it.
  void TakeVersion(const SideScript& script, const std::vector<Entry>& side, int k) {
    if (script.version[k] >= 0) Take(side[script.version[k]]);
  }

  void AddBaseRecord(int k) {
    const bool mine_kept = !mine_script_.changed[k] && mine_script_.version[k] >= 0;
    const bool theirs_kept = !theirs_script_.changed[k] && theirs_script_.version[k] >= 0;
    if (mine_kept || theirs_kept || Agree(k)) {
      if (!mine_kept) Note(merge_.mine_changes, mine_script_, mine_, k);
      if (!theirs_kept) Note(merge_.theirs_changes, theirs_script_, theirs_, k);
      if (mine_kept) {
        TakeVersion(theirs_script_, theirs_, k);
      } else {
        TakeVersion(mine_script_, mine_, k);
      }
      return;
    }
    AddConflict(k);
  }

  // Both sides did the same to base record `k`: deleted it, or changed it
  // alike.
  bool Agree(int k) const {
    const int m = mine_script_.version[k];
    const int t = theirs_script_.version[k];
    if (m < 0 || t < 0) return m < 0 && t < 0;
    return Same(mine_[m], theirs_[t]);
  }

  void AddConflict(int k) {
    MergeConflict conflict{k + 1, base_[k].record, std::nullopt, std::nullopt};
    RegisterMerge::Piece piece;
    piece.conflict = static_cast<int>(merge_.conflicts.size());
    if (const int m = mine_script_.version[k]; m >= 0) {
      conflict.mine = mine_[m].record;
      piece.mine_offset = mine_[m].offset;
    }
    if (const int t = theirs_script_.version[k]; t >= 0) {
      conflict.theirs = theirs_[t].record;
      piece.theirs_offset = theirs_[t].offset;
    }
    merge_.conflicts.push_back(conflict);
    merge_.pieces.push_back(piece);
  }

  std::vector<Entry> base_;
  std::vector<Entry> mine_;
  std::vector<Entry> theirs_;
  SideScript mine_script_;
  SideScript theirs_script_;
  RegisterMerge merge_;
};

}  // namespace

RegisterMerge MergeRegisters(const ZooTable& base, const ZooTable& mine, const ZooTable& theirs) {
  return Merger(base, mine, theirs).Merge();
}

std::optional<ZooTable> MergedRegister(const RegisterMerge& merge,
                                       const std::vector<MergeSide>& choices) {
  ZooTable table;
  int count = 0;
  for (const RegisterMerge::Piece& piece : merge.pieces) {
    ZooRecord record = piece.record;
    std::int32_t offset = piece.offset;
    if (piece.conflict >= 0) {
      const auto index = static_cast<std::size_t>(piece.conflict);
      const MergeConflict& conflict = merge.conflicts[index];
      const bool theirs = index < choices.size() && choices[index] == MergeSide::kTheirs;
      const std::optional<ZooRecord>& chosen = theirs ? conflict.theirs : conflict.mine;
      if (!chosen) continue;
      record = *chosen;
      offset = theirs ? piece.theirs_offset : piece.mine_offset;
    }
    if (count == MaxRecords) return std::nullopt;
    record.Number = Shifted(offset, count + 1);
    table.Slots[count++] = record;
  }
  table.Count = count;
  return table;
}
