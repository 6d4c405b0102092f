#include "platform/linux/disk_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/error.h"
#include "platform/linux/file_errors.h"
#include "platform/linux/process_signals.h"

namespace orvex {

namespace {

// Links followed before a chain counts as a loop, as the kernel does.
constexpr int kMaxLinks = 40;

[[noreturn]] void raise(int err, const std::string& name) {
  throw PlatformError(errorNumberForFileErrno(err), name);
}

// "ORVEX.PIF (not a regular file)": the file first, so a cut notice still names it.
[[noreturn]] void refuse(int number, const std::string& name, const std::string& why) {
  throw PlatformError(number, name + " (" + why + ")");
}

std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }
  int get() const { return fd_; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Opened without waiting, so a FIFO or a device in the file's place cannot hang the program;
// anything but a regular file is refused, and from then on reads and writes block as usual.
void openRegular(Descriptor& fd, const std::string& path, int flags, const std::string& name) {
  fd.reset(::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600));
  if (fd.get() < 0) raise(errno, name);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) raise(errno, name);
  if (!S_ISREG(st.st_mode)) refuse(errnum::BadFileName, name, "not a regular file");
  int status = ::fcntl(fd.get(), F_GETFL);
  if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) raise(errno, name);
}

// Where a save of `path` goes: the end of its chain of symbolic links, each relative link taken
// from the link's own folder. The file there need not exist yet.
std::string followLinks(std::string path, const std::string& name) {
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno == ENOENT) return path;
      raise(errno, name);
    }
    if (!S_ISLNK(st.st_mode)) return path;
    if (hops == kMaxLinks) raise(ELOOP, name);
    char link[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), link, sizeof link);
    if (n < 0) raise(errno, name);
    if (static_cast<std::size_t>(n) == sizeof link) raise(ENAMETOOLONG, name);
    std::string to(link, static_cast<std::size_t>(n));
    path = !to.empty() && to.front() == '/' ? to : folderOf(path) + "/" + to;
  }
}

// 0 when the user may write `path`, else the errno that says why not. Root may write anything,
// so a file or folder without a single write bit counts as write-protected too.
int writeBlock(const std::string& path, const struct stat& st) {
  if ((st.st_mode & 0222) == 0) return EACCES;
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  return 0;
}

// The one temporary of a save, "NAME.tmp" beside the file: a save killed half-way leaves it
// behind and the next save takes it over. The lock keeps two programs from writing it at once.
void openTemporary(Descriptor& fd, const std::string& path, const std::string& name) {
  const std::string inTheWay = baseOf(path) + " is in the way";
  for (int attempt = 0; attempt < 3; ++attempt) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_nlink != 1))
      refuse(errnum::BadFileName, name, inTheWay);
    fd.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (fd.get() < 0 && errno == ELOOP) refuse(errnum::BadFileName, name, inTheWay);
    if (fd.get() < 0) raise(errno, name);
    if (::fstat(fd.get(), &st) != 0) raise(errno, name);
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1) refuse(errnum::BadFileName, name, inTheWay);
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK)
        refuse(errnum::DiskNotReady, name, "being saved by another program");
      raise(errno, name);
    }
    // The other program may have renamed this temporary into place before letting it go.
    struct stat now {};
    if (::lstat(path.c_str(), &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino) {
      int status = ::fcntl(fd.get(), F_GETFL);
      if (status < 0 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) raise(errno, name);
      if (::ftruncate(fd.get(), 0) != 0) raise(errno, name);
      return;
    }
  }
  refuse(errnum::DiskNotReady, name, "being saved by another program");
}

// Earlier saves named their temporary "NAME.tmp-XXXXXX"; those a kill left behind go too.
void removeOldTemporaries(const std::string& path) {
  const std::string prefix = baseOf(path) + ".tmp-";
  DIR* dir = ::opendir(folderOf(path).c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    std::string entryName = entry->d_name;
    if (entryName.size() != prefix.size() + 6 || entryName.compare(0, prefix.size(), prefix) != 0)
      continue;
    std::string stray = folderOf(path) + "/" + entryName;
    struct stat st {};
    if (::lstat(stray.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(stray.c_str());
  }
  ::closedir(dir);
}

void writeAll(int fd, std::string_view bytes, const std::string& name) {
  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) {
      throwIfTerminationRequested();  // a signal that asks the program to end ends the save
      continue;
    }
    if (n < 0) raise(errno, name);
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::string DiskFiles::readFile(const std::string& name) {
  Descriptor fd;
  openRegular(fd, pathOf(name), O_RDONLY, name);
  const std::string tooLarge = "larger than 16 MB, far more than any of the program's files";
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) raise(errno, name);
  if (st.st_size > kLargestFile) refuse(errnum::BadFileName, name, tooLarge);
  std::string content;
  char chunk[8192];
  for (;;) {
    ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    if (n > 0) {
      // A file that grows while it is read is held to the same limit.
      if (content.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(kLargestFile))
        refuse(errnum::BadFileName, name, tooLarge);
      content.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno == EINTR) {
      throwIfTerminationRequested();
    } else {
      raise(errno, name);
    }
  }
  return content;
}

bool DiskFiles::keepCopy(const std::string& name, const std::string& copyName) {
  struct stat st {};
  if (::stat(pathOf(name).c_str(), &st) != 0) {
    if (errno == ENOENT) return false;
    raise(errno, name);
  }
  replaceFile(copyName, readFile(name));
  return true;
}

void DiskFiles::replaceFile(const std::string& name, std::string_view bytes) {
  const std::string target = followLinks(pathOf(name), name);
  const std::string folder = folderOf(target);

  struct stat old {};
  const bool exists = ::lstat(target.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) raise(errno, name);
  if (exists && !S_ISREG(old.st_mode)) refuse(errnum::BadFileName, name, "not a regular file");
  if (exists)
    if (int err = writeBlock(target, old)) raise(err, name);
  struct stat folderStat {};
  if (::stat(folder.c_str(), &folderStat) != 0) raise(errno, name);
  if (int err = writeBlock(folder, folderStat)) raise(err, name);

  // Removes the temporary unless it was renamed into place.
  struct Temporary {
    Descriptor fd;
    std::string path;
    bool renamed = false;
    ~Temporary() {
      if (!renamed && !path.empty()) ::unlink(path.c_str());
    }
  } temp;
  openTemporary(temp.fd, target + ".tmp", name);
  temp.path = target + ".tmp";
  writeAll(temp.fd.get(), bytes, name);

  // The new file takes the old one's owner and mode (the owner only where allowed, and first, as
  // a change of owner clears the set-id bits), or what a plain create would give.
  mode_t mode;
  if (exists) {
    // Refused to an ordinary user with another's file or group: the saver owns the new file.
    if (::fchown(temp.fd.get(), old.st_uid, old.st_gid) != 0 && errno != EPERM && errno != EINVAL)
      raise(errno, name);
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(temp.fd.get(), mode) != 0) raise(errno, name);
  if (::fsync(temp.fd.get()) != 0) raise(errno, name);
  if (::rename(temp.path.c_str(), target.c_str()) != 0) raise(errno, name);
  temp.renamed = true;
  temp.fd.reset();
  removeOldTemporaries(pathOf(name));

  // The rename itself is only durable once the folder is synced.
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return;
  if (::fsync(dir.get()) != 0 && errno != EINVAL) raise(errno, name);
}

}  // namespace orvex
