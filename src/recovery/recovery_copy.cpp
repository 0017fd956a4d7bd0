#include "recovery/recovery_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUuid>
#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "datafile/datafile.h"
#include "platform/platform.h"

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace recovery {

namespace {

constexpr const char* kRegisterSuffix = ".txt";
constexpr const char* kFolderSuffix = ".folder";
constexpr const char* kLockSuffix = ".lock";

// Windows names one folder in any case of its letters.
#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity kPathCase = Qt::CaseSensitive;
#endif

// Why writing failed, in Russian: the system's reason where it gave one
// (errno), in the data file's words, else what Qt says went wrong. Only a
// file standing where the folder of copies belongs has words of its own:
// the data file never meets it.
QString WriteFailure(int error_number, QFileDevice::FileError error) {
  if (error_number == ENOTDIR || error_number == EEXIST)
    return QStringLiteral("на месте папки копий стоит файл");
  if (error_number == 0) {
    switch (error) {
      case QFileDevice::PermissionsError:
        error_number = EACCES;
        break;
      case QFileDevice::ResourceError:
        error_number = ENOSPC;
        break;
      case QFileDevice::OpenError:
        return QStringLiteral("файл копии не открывается для записи");
      default:
        return QStringLiteral("ошибка записи");
    }
  }
  return QString::fromStdString(SystemFailureReason(error_number));
}

// Why `folder` could not be made, where the system gave no reason (as on
// Windows): a file standing where one of its folders belongs, or else the
// folder above it refusing.
QString FolderFailure(const QString& folder) {
  QFileInfo on_the_way(folder);
  while (!on_the_way.exists() && !on_the_way.isRoot() && on_the_way.path() != on_the_way.filePath())
    on_the_way.setFile(on_the_way.path());
  if (on_the_way.exists() && !on_the_way.isDir())
    return WriteFailure(ENOTDIR, QFileDevice::NoError);
  return QStringLiteral("папку копий нельзя создать");
}

// Owner-only access: the copy holds the keeper's records. Windows keeps a
// user's local application data private already.
void MakePrivate(const QString& path, bool folder) {
#ifdef Q_OS_WIN
  (void)path;
  (void)folder;
#else
  const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                          QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                          QFileDevice::WriteOther | QFileDevice::ExeOther;
  const QFileDevice::Permissions now = QFile::permissions(path);
  if (folder) {
    // Take away what others may do, and no more: a folder the user made
    // read-only stays so.
    if (now.testAnyFlags(others)) QFile::setPermissions(path, now & ~others);
  } else if (now != (QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                     QFileDevice::WriteUser)) {
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  }
#endif
}

// True when `folder` is a folder of the keeper's own that no one else may
// use: where the data folder is shared, another user may have made it
// first, and the copies in it would be that user's to read, to replace
// with a link, or to plant. Windows keeps a user's local application data
// private already.
bool KeepersOwn(const QString& folder) {
#ifdef Q_OS_WIN
  (void)folder;
  return true;
#else
  struct stat info {};
  return ::lstat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == ::geteuid() && (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
#endif
}

// Replaces `path` with `bytes` as a whole: a kill leaves the old file or the
// new one, and so does a full disk. QSaveFile keeps small writes in its
// buffer and puts them on disk only while committing, where it never looks
// whether that succeeded: a disk that fills up would leave a cut copy in
// place of the whole one. So the buffer is emptied here first, and every
// byte of it must have reached the file.
bool WriteWhole(const QString& path, const QByteArray& bytes, QString* reason) {
  QSaveFile file(path);
  errno = 0;
  bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() &&
            file.error() == QFileDevice::NoError;
  int error_number = errno;
  if (ok) {
    errno = 0;
    ok = file.commit();
    error_number = errno;
  }
  if (!ok) {
    const QFileDevice::FileError error = file.error();
    file.cancelWriting();
    *reason = WriteFailure(error_number, error);
    return false;
  }
  MakePrivate(path, false);
  return true;
}

// Removes the lock file at `path` when no running program holds it, and
// says whether it did. QLockFile takes a lock for stale only when it can
// read whose it is; a program killed between making its lock file and
// writing into it leaves one it never takes, and that would keep the copy
// from every later run. A running program holds its lock file open: on
// Linux with a lock of the file itself (flock), on Windows open to no one
// else, so that it cannot be removed.
bool RemoveUnheld(QLockFile& lock, const QString& path) {
#ifdef Q_OS_WIN
  (void)path;
  return lock.removeStaleLockFile();
#else
  (void)lock;
  const QByteArray name = QFile::encodeName(path);
  const int file = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  // A lock file its owner cannot read was never made by a running program
  // of ours (they make theirs readable to the owner).
  if (file < 0) return errno == EACCES && ::unlink(name.constData()) == 0;
  // Held while the name is removed, so that another run that looks at the
  // same lock at the same time cannot take it in between; and only the
  // file that was looked at is removed, not a new lock made since.
  bool removed = false;
  struct stat opened {};
  struct stat named {};
  if (::flock(file, LOCK_EX | LOCK_NB) == 0 && ::fstat(file, &opened) == 0 &&
      ::lstat(name.constData(), &named) == 0 && opened.st_dev == named.st_dev &&
      opened.st_ino == named.st_ino)
    removed = ::unlink(name.constData()) == 0;
  ::close(file);
  return removed;
#endif
}

// A lock of another run's copy, taken to look at or remove that copy. It is
// never taken from a program that still runs, however old its lock: the
// lock goes stale only when its program is gone.
std::unique_ptr<QLockFile> TryHold(const QString& path) {
  auto lock = std::make_unique<QLockFile>(path);
  lock->setStaleLockTime(0);
  if (lock->tryLock(0)) return lock;
  if (lock->error() != QLockFile::LockFailedError || !RemoveUnheld(*lock, path)) return nullptr;
  if (!lock->tryLock(0)) return nullptr;
  return lock;
}

// The file's bytes up to the data file's bound; empty, and `read` false
// when given, when it cannot be opened or read.
QByteArray ReadAll(const QString& path, bool* read = nullptr) {
  QFile file(path);
  const bool opened = file.open(QIODevice::ReadOnly);
  const QByteArray bytes =
      opened ? file.read(static_cast<qint64>(kDataFileReadLimit)) : QByteArray();
  const bool ok = opened && file.error() == QFileDevice::NoError;
  if (read != nullptr) *read = ok;
  return ok ? bytes : QByteArray();
}

// A copy on disk: its run, its folder and when its register was written.
struct Listed {
  QString run;
  QDateTime made;
};

}  // namespace

QString DefaultStoreFolder() {
  QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  // A relative XDG_DATA_HOME is to be ignored, the XDG rules say; taken as
  // it stands, it would put the copies in the working folder, beside
  // dannie.txt.
  if (QDir::isRelativePath(data)) data = QDir::homePath() + QStringLiteral("/.local/share");
  return data + QStringLiteral("/zoo/recovery");
}

QString WorkingFolder() {
  // A folder that goes while the program works in it (a stick pulled out, a
  // sync tool that replaced it) has no name any more; it keeps the last one
  // it had, so that the copy still names it and is offered there once the
  // folder is back.
  static QString last_named;
  const QDir current = QDir::current();
  QString named = current.canonicalPath();
  if (named.isEmpty() && QFileInfo::exists(current.absolutePath())) named = current.absolutePath();
  if (named.isEmpty() || QDir::isRelativePath(named)) return last_named;
  last_named = named;
  return named;
}

RecoveryCopies::RecoveryCopies(QString store_folder)
    : folder_(std::move(store_folder)), run_(QUuid::createUuid().toString(QUuid::WithoutBraces)) {}

RecoveryCopies::~RecoveryCopies() = default;

QString RecoveryCopies::Path(const QString& run, const char* suffix) const {
  return folder_ + QLatin1Char('/') + run + QLatin1String(suffix);
}

bool RecoveryCopies::PrepareFolder(QString* reason) const {
  errno = 0;
  if (!QDir().mkpath(folder_)) {
    const int error_number = errno;
    *reason = error_number != 0 ? WriteFailure(error_number, QFileDevice::OpenError)
                                : FolderFailure(folder_);
    return false;
  }
  MakePrivate(folder_, true);
  if (!KeepersOwn(folder_)) {
    *reason = QStringLiteral("папка копий «%1» принадлежит другому пользователю или открыта другим")
                  .arg(QDir::toNativeSeparators(folder_));
    return false;
  }
  return true;
}

bool RecoveryCopies::Hold(QString* reason) {
  if (lock_ != nullptr) return true;
  auto lock = std::make_unique<QLockFile>(Path(run_, kLockSuffix));
  lock->setStaleLockTime(0);
  errno = 0;
  if (!lock->tryLock(0)) {
    *reason = WriteFailure(errno, QFileDevice::OpenError);
    return false;
  }
  MakePrivate(Path(run_, kLockSuffix), false);
  lock_ = std::move(lock);
  return true;
}

bool RecoveryCopies::Keep(const ZooTable& table, const QString& working_folder, QString* reason) {
  up_to_date_ = false;
  // A copy that names no folder would be offered nowhere.
  if (working_folder.isEmpty() && written_for_.isEmpty()) {
    *reason = QStringLiteral("папка, в которой вы работаете, недоступна");
    return false;
  }
  if (!PrepareFolder(reason) || !Hold(reason)) return false;
  // A folder gone from under the program (WorkingFolder then names none):
  // the copy goes on naming the one it was made for.
  const QString folder = working_folder.isEmpty() ? written_for_ : working_folder;
  // The folder file comes first: a register without it would be offered
  // nowhere.
  if (written_for_ != folder) {
    if (!WriteWhole(Path(run_, kFolderSuffix), folder.toUtf8() + '\n', reason)) return false;
    written_for_ = folder;
  }
  if (!WriteWhole(Path(run_, kRegisterSuffix), QByteArray::fromStdString(FormatDataFile(table)),
                  reason))
    return false;
  up_to_date_ = true;
  return true;
}

void RecoveryCopies::Drop() {
  if (lock_ == nullptr) return;
  // The register first: without it nothing is offered, whatever is left.
  QFile::remove(Path(run_, kRegisterSuffix));
  QFile::remove(Path(run_, kFolderSuffix));
  written_for_.clear();
  up_to_date_ = false;
}

bool RecoveryCopies::UpToDate() const {
  return up_to_date_;
}

namespace {

// The copies of `working_folder` in `folder`, other than `own_run`'s,
// newest first.
std::vector<Listed> CopiesOf(const QString& folder, const QString& working_folder,
                             const QString& own_run) {
  std::vector<Listed> found;
  const QDir dir(folder);
  const QString suffix = QLatin1String(kFolderSuffix);
  for (const QString& name :
       dir.entryList({QLatin1Char('*') + suffix}, QDir::Files | QDir::Hidden)) {
    const QString run = name.chopped(suffix.size());
    if (run == own_run) continue;
    // The path as it was written, to the last character: only the line's
    // end is the file's own. (A folder's name may end in a space.)
    QByteArray named_bytes = ReadAll(dir.filePath(name));
    if (named_bytes.endsWith('\n')) named_bytes.chop(1);
    const QString named = QString::fromUtf8(named_bytes);
    if (named.compare(working_folder, kPathCase) != 0) continue;
    const QFileInfo copy(dir.filePath(run + QLatin1String(kRegisterSuffix)));
    if (!copy.isFile()) continue;
    found.push_back(Listed{run, copy.lastModified()});
  }
  std::sort(found.begin(), found.end(),
            [](const Listed& a, const Listed& b) { return a.made > b.made; });
  return found;
}

// True when the data file of `working_folder` holds the register of
// `table` as it is now. The copy of a run killed right after its save is
// such a one: it holds nothing to recover, and recovering and saving it
// would only push the file's older register out of its backup.
bool FileHolds(const ZooTable& table, const QString& working_folder) {
  const QByteArray bytes = ReadAll(QDir(working_folder).filePath(QLatin1String(kDataFileName)));
  ZooTable file;
  return !bytes.isEmpty() &&
         ParseDataFile(file, std::string_view(bytes.constData(), bytes.size())).ok &&
         FormatDataFile(file) == FormatDataFile(table);
}

}  // namespace

std::optional<FoundCopy> RecoveryCopies::Newest(const QString& working_folder) const {
  if (!KeepersOwn(folder_)) return std::nullopt;
  // Newer copies that hold no register: an older copy is offered instead,
  // and the keeper learns why the newer work is not.
  QStringList passed_over;
  for (const Listed& listed : CopiesOf(folder_, working_folder, run_)) {
    const auto lock = TryHold(Path(listed.run, kLockSuffix));
    if (lock == nullptr) continue;  // its program still runs
    FoundCopy copy{listed.run, listed.made, ZooTable{}, QString()};
    bool read = false;
    const QByteArray bytes = ReadAll(Path(listed.run, kRegisterSuffix), &read);
    const DataFileResult result =
        ParseDataFile(copy.table, std::string_view(bytes.constData(), bytes.size()));
    if (!read || !result.ok) {
      passed_over << QStringLiteral("Более новую копию, отложенную %1, восстановить нельзя: %2.")
                         .arg(platform::MomentText(listed.made),
                              read ? QString::fromStdString(FailureReason(result.error_number))
                                   : QStringLiteral("файл копии не читается"));
      continue;
    }
    if (FileHolds(copy.table, working_folder)) continue;
    passed_over.prepend(QString::fromStdString(LoadNotice(result)));
    passed_over.removeAll(QString());
    copy.notice = passed_over.join(QStringLiteral("\n\n"));
    const QFileInfo file(QDir(working_folder).filePath(QLatin1String(kDataFileName)));
    if (file.exists() && file.lastModified() > copy.made) copy.file_saved = file.lastModified();
    return copy;
  }
  return std::nullopt;
}

namespace {

// Removes what writing the copy of `run` in `folder` may have left beside
// it: QSaveFile writes "<name>.XXXXXX" and renames it into place, and a kill
// between the two leaves it, with the register or the folder's name in it.
void RemoveLeftovers(const QDir& folder, const QString& run) {
  for (const char* suffix : {kRegisterSuffix, kFolderSuffix}) {
    for (const QString& name :
         folder.entryList({run + QLatin1String(suffix) + QStringLiteral(".*")},
                          QDir::Files | QDir::Hidden | QDir::System))
      QFile::remove(folder.filePath(name));
  }
}

// Removes the files of runs, other than `own_run`, that no program holds
// and that hold no register: nothing of theirs can be offered (a run
// killed before its first copy, or while it looked at another run's copy).
void RemoveOrphans(const QDir& folder, const QString& own_run) {
  const auto path = [&folder](const QString& run, const char* suffix) {
    return folder.filePath(run + QLatin1String(suffix));
  };
  QStringList runs;
  for (const QString& name : folder.entryList({QLatin1Char('*') + QLatin1String(kFolderSuffix),
                                               QLatin1Char('*') + QLatin1String(kLockSuffix)},
                                              QDir::Files | QDir::Hidden | QDir::System)) {
    const QString run = name.left(name.lastIndexOf(QLatin1Char('.')));
    if (run != own_run && !runs.contains(run) && !QFileInfo::exists(path(run, kRegisterSuffix)))
      runs << run;
  }
  for (const QString& run : runs) {
    // Its lock, taken and let go, goes as well.
    const auto lock = TryHold(path(run, kLockSuffix));
    if (lock == nullptr || QFileInfo::exists(path(run, kRegisterSuffix))) continue;
    QFile::remove(path(run, kFolderSuffix));
    RemoveLeftovers(folder, run);
  }
}

}  // namespace

void RecoveryCopies::Remove(const FoundCopy& copy) const {
  if (!KeepersOwn(folder_) || copy.run == run_) return;
  const QDir folder(folder_);
  if (const auto lock = TryHold(Path(copy.run, kLockSuffix))) {
    QFile::remove(Path(copy.run, kRegisterSuffix));
    QFile::remove(Path(copy.run, kFolderSuffix));
    RemoveLeftovers(folder, copy.run);
  }
  RemoveOrphans(folder, run_);
}

}  // namespace recovery
