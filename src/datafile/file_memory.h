// Two keepers, one register: the data file as this run last read or wrote
// it, and what a save finds there now. A save never writes over a register
// that another program (another keeper, a sync tool) put there since,
// unasked; a file that is only touched, or an equal copy put in place, is
// no change: the file is known by its bytes alone, as the backup knows the
// run's own file. No Qt here.
#pragma once

#include <string>

#include "datafile/datafile.h"
#include "register/zoo_table.h"

// What a save found at the data file before writing.
struct SaveCheck {
  // The file holds a register another program saved since this run last
  // read or wrote it, and it differs both from the keeper's and from the
  // one this run read or wrote: the keeper is asked before anything is
  // written. Else the save writes as it always has.
  bool ask = false;
  // When asking: the register as this run last read or wrote it, the
  // keeper's and the file's, each as the file's format holds it (the
  // keeper's as a save would write it), and the bytes the file held.
  ZooTable base = {};
  ZooTable mine = {};
  ZooTable theirs = {};
  std::string theirs_bytes = {};
};

class FileMemory {
 public:
  // A load read `bytes` from the file, or a save wrote them there.
  void Remember(std::string bytes);

  // Nothing read or written yet this run.
  bool Known() const { return known_; }

  // What a save of `mine` to `path` must do. A run that never read or wrote
  // the file, a file as it was, one that is gone, cannot be read or holds
  // no register: the save goes ahead as it always has (and says what fails,
  // if anything does).
  SaveCheck Check(const ZooTable& mine, const char* path = kDataFileName) const;

 private:
  bool known_ = false;
  std::string bytes_;
};

// True when the file at `path` holds exactly `bytes` now.
bool FileStillHolds(const std::string& bytes, const char* path = kDataFileName);
