/*
 * Names and recognises a save's temporary files, and remembers in memory what this run has put in
 * place. NewTag makes the random end of such a name; LeftoverKind checks a name's ending against
 * each mark, for narrow and wide text through the same templates. RememberWritten and
 * WrittenByThisRun share one static list, which starts empty in every run, so the first save to a
 * file never finds it there.
 */
#include "datafile/save_rules.h"

#include <algorithm>
#include <deque>
#include <random>

namespace datafile_os {
namespace {

constexpr std::string_view kTagAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789";

template <typename Char>
bool IsTag(std::basic_string_view<Char> text) {
  return text.size() == kTagLetters && std::all_of(text.begin(), text.end(), [](Char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
         });
}

template <typename Char>
bool Marked(std::basic_string_view<Char> rest, std::string_view mark) {
  // The size is compared first, so std::equal and substr stay inside `rest`. For kOldMark that is
  // 9 + 6 = 15 characters exactly.
  return rest.size() == mark.size() + kTagLetters &&
         std::equal(mark.begin(), mark.end(), rest.begin()) && IsTag(rest.substr(mark.size()));
}

template <typename Char>
Leftover KindOf(std::basic_string_view<Char> rest) {
  if (Marked(rest, kNewMark)) return Leftover::kNew;
  if (Marked(rest, kOldMark)) return Leftover::kOld;
  return Leftover::kNone;
}

// The newest few files are enough: the program saves to one file, and to
// a recovery copy of its own at most.
constexpr std::size_t kWrittenKept = 8;

struct Written {
  std::string file;
  std::string bytes;
};

std::deque<Written>& WrittenFiles() {
  static std::deque<Written> files;
  return files;
}

}  // namespace

std::string NewTag() {
  static std::random_device random;
  std::string tag;
  for (std::size_t i = 0; i < kTagLetters; ++i) tag += kTagAlphabet[random() % kTagAlphabet.size()];
  return tag;
}

Leftover LeftoverKind(std::string_view rest) {
  return KindOf(rest);
}

Leftover LeftoverKind(std::wstring_view rest) {
  return KindOf(rest);
}

void RememberWritten(const std::string& file, std::string_view bytes) {
  std::deque<Written>& files = WrittenFiles();
  // One entry per file: saving again drops the old bytes and makes the file the newest, so
  // pop_front forgets the one saved longest ago.
  std::erase_if(files, [&](const Written& w) { return w.file == file; });
  files.push_back({file, std::string(bytes)});
  if (files.size() > kWrittenKept) files.pop_front();
}

bool WrittenByThisRun(const std::string& file, const StartReader& read) {
  const auto found = std::find_if(WrittenFiles().begin(), WrittenFiles().end(),
                                  [&](const Written& w) { return w.file == file; });
  if (found == WrittenFiles().end()) return false;
  std::string bytes;
  // One byte more than remembered is asked for, so a longer file with the same start compares
  // unequal: for 5 bytes the limit is 6.
  return read(found->bytes.size() + 1, bytes) && bytes == found->bytes;
}

}  // namespace datafile_os
