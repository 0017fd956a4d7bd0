// Following a path name by name under the rule for links in shared
// folders, holding each name open as it is looked at.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <string>
#include <vector>

#include "datafile/datafile.h"
#include "datafile/file_system_posix_p.h"

namespace datafile_os::posix {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel follows them

// Whether the symbolic link described by `link`, found in the open folder
// `folder`, may be followed: as the kernel's protected_symlinks rule has
// it, not in a folder that is sticky and world-writable (such as /tmp)
// unless the link is the user's own or the folder owner's. Another user
// could otherwise plant a link there that makes a save replace, or a load
// read, any file of ours.
bool MayFollow(int folder, const struct stat& link) {
  struct stat info;
  if (fstat(folder, &info) != 0) return false;
  const bool shared = (info.st_mode & S_ISVTX) != 0 && (info.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == geteuid() || link.st_uid == info.st_uid;
}

// Puts the names of `path` in front of `names`, in their order.
void PushNames(std::string_view path, std::deque<std::string>& names) {
  std::vector<std::string> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty()) parts.emplace_back(part);
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  names.insert(names.begin(), parts.begin(), parts.end());
}

// Takes the symbolic link `link` (`info` its status), found in `folder`:
// its destination's names go in front of `names`, and `folder` becomes the
// root folder for an absolute one. `links` counts the links met so far.
int FollowLink(const Descriptor& link, const struct stat& info, Descriptor& folder,
               std::deque<std::string>& names, int links) {
  if (!MayFollow(folder.Get(), info)) return kUntrustedLinkError;
  if (links > kMaxLinks) return ELOOP;
  std::string destination(PATH_MAX, '\0');
  const ssize_t length = readlinkat(link.Get(), "", destination.data(), destination.size());
  if (length < 0) return errno;
  if (static_cast<std::size_t>(length) == destination.size()) return ENAMETOOLONG;
  destination.resize(static_cast<std::size_t>(length));
  if (destination.empty()) return ENOENT;
  if (destination.front() == '/') {
    folder.Reset(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder.Valid()) return errno;
  }
  PushNames(destination, names);
  return names.empty() ? EISDIR : 0;  // EISDIR: a link to the root folder
}

}  // namespace

// Follows `path` from the folder `start` name by name, as the kernel does,
// but applying the link rule of MayFollow to every symbolic link on the
// way, the folders' as well as the file's own. Each name is looked at
// through a descriptor that stays open, so what is checked is what is
// used: a name swapped afterwards changes nothing. Only the last name
// need not exist.
int Find(int start, std::string_view path, Found& found) {
  if (path.empty()) return ENOENT;
  constexpr int kFolder = O_PATH | O_DIRECTORY | O_CLOEXEC;
  const char* const origin = path.front() == '/' ? "/" : ".";
  Descriptor folder(start == AT_FDCWD ? open(origin, kFolder) : openat(start, origin, kFolder));
  if (!folder.Valid()) return errno;
  std::deque<std::string> names;
  PushNames(path, names);
  if (names.empty()) return EISDIR;  // the root folder itself
  int links = 0;
  while (!names.empty()) {
    std::string name = std::move(names.front());
    names.pop_front();
    Descriptor entry(openat(folder.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat info;
    if (!entry.Valid()) {
      if (errno != ENOENT || !names.empty()) return errno;
      found = {std::move(folder), std::move(name), Descriptor(), {}};
      return 0;
    }
    if (fstat(entry.Get(), &info) != 0) return errno;
    if (S_ISLNK(info.st_mode)) {
      if (const int error = FollowLink(entry, info, folder, names, ++links); error != 0) {
        return error;
      }
      continue;
    }
    if (names.empty()) {
      found = {std::move(folder), std::move(name), std::move(entry), info};
      return 0;
    }
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    folder = std::move(entry);
  }
  return ENOENT;
}

// Opens the regular file held by `file` (an O_PATH descriptor, `info` its
// status) for reading. Through /proc the very file is opened again,
// whatever has its name by now; without /proc by name, and only when that
// is still the same file. Never blocks. -1 with errno when it cannot be.
int OpenFound(const Found& file, int access) {
  if (!file.file.Valid() || !S_ISREG(file.info.st_mode)) {
    errno = EINVAL;
    return -1;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(file.file.Get());
  int fd = open(self.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = openat(file.folder.Get(), file.name.c_str(),
                access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  if (fd < 0) return -1;
  struct stat opened;
  if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !SameFile(opened, file.info)) {
    close(fd);
    errno = EAGAIN;
    return -1;
  }
  return fd;
}

// The name the backup rule knows the file by: its folder's path (or, without
// /proc, the folder's identity) and its name there.
std::string FileKey(const Found& file) {
  std::string folder(PATH_MAX, '\0');
  const std::string self = "/proc/self/fd/" + std::to_string(file.folder.Get());
  const ssize_t length = readlink(self.c_str(), folder.data(), folder.size());
  struct stat info {};
  if (length > 0 && static_cast<std::size_t>(length) < folder.size()) {
    folder.resize(static_cast<std::size_t>(length));
  } else if (fstat(file.folder.Get(), &info) == 0) {
    folder = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
  }
  return folder + "/" + file.name;
}

// True while `name` in the folder is the file open at `fd`.
bool StillNamed(int directory, const std::string& name, int fd) {
  struct stat named;
  struct stat open_file;
  return fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         fstat(fd, &open_file) == 0 && named.st_dev == open_file.st_dev &&
         named.st_ino == open_file.st_ino;
}

}  // namespace datafile_os::posix
