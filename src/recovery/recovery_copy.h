// The recovery copy: what the keeper has changed since the last save or load
// of this run, kept aside so that an exit, a kill or a power cut loses
// nothing (the README's "Unsaved work is kept aside").
//
// Each running program keeps at most one copy, in the user's own data folder
// (never beside dannie.txt: a shared folder must not carry one keeper's
// unsaved work). A copy is three files named after the run:
//   <run>.txt     the register, in the data file's own format;
//   <run>.folder  the full path of the working folder it belongs to (UTF-8);
//   <run>.lock    held by the running program (QLockFile), so that no other
//                 program offers, changes or removes its copy.
// When the copy was made is the time its register was last written. The
// register and the folder file are each replaced whole (QSaveFile): a kill
// or a power cut leaves the previous version or the new one, never a torn
// one. The folder and the files are the user's alone.
#pragma once

#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

#include "register/zoo_table.h"

class QLockFile;

namespace recovery {

// Where the copies live: "zoo/recovery" in the user's own data folder
// (~/.local/share or $XDG_DATA_HOME on Linux, the local application data on
// Windows), the same whatever the program file is called.
QString DefaultStoreFolder();

// The working folder as a copy records it: its full path, links resolved,
// so that two names of one folder find the same copies. A folder that has
// gone while the program runs keeps the name it last had (empty if it never
// had one this run).
QString WorkingFolder();

// A copy left behind by a program that no longer runs.
struct FoundCopy {
  QString run;
  QDateTime made;
  ZooTable table;
  // What a load of the copy's bytes would say of them (LoadNotice): a copy
  // cut or damaged on disk is offered with the same words. Newer copies
  // that hold no register at all, passed over for this one, are named
  // here too. Empty when the copy is whole and none was passed over.
  QString notice;
  // When the working folder's data file was last changed, if that was
  // after the copy was made: the file may hold work the copy lacks.
  // Invalid otherwise.
  QDateTime file_saved = {};
};

class RecoveryCopies {
 public:
  explicit RecoveryCopies(QString store_folder = DefaultStoreFolder());
  // Lets go of this run's copy: a copy still there is unsaved work, and
  // stays for a later run to offer.
  ~RecoveryCopies();
  RecoveryCopies(const RecoveryCopies&) = delete;
  RecoveryCopies& operator=(const RecoveryCopies&) = delete;

  // Brings this run's copy up to date with `table`, for `working_folder`.
  // On failure returns false and says why, in Russian, in `reason`; a copy
  // written before stays as it was.
  bool Keep(const ZooTable& table, const QString& working_folder, QString* reason);

  // Removes this run's copy: the register holds nothing unsaved any more.
  void Drop();

  // True when this run's copy holds the register of the last Keep: that
  // Keep succeeded.
  bool UpToDate() const;

  // The newest copy of `working_folder` that no running program holds, if
  // any. Copies that hold no register, or only the register that the
  // folder's data file holds now, are passed over.
  std::optional<FoundCopy> Newest(const QString& working_folder) const;

  // Removes `copy` alone, unless a running program holds it: other copies
  // of the folder are other runs' work, offered in turn. What writing it
  // left beside it goes too, and so do the files of runs that no program
  // holds and that left no register.
  void Remove(const FoundCopy& copy) const;

 private:
  QString Path(const QString& run, const char* suffix) const;
  bool PrepareFolder(QString* reason) const;
  bool Hold(QString* reason);

  QString folder_;
  QString run_;
  std::unique_ptr<QLockFile> lock_;
  // The working folder the folder file of this run names; empty until it
  // is written.
  QString written_for_;
  bool up_to_date_ = false;
};

}  // namespace recovery
