#include "platform/linux/station_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace orvex {

namespace {

std::string lockPath(const std::string& folder) {
  return (folder.empty() ? std::string(".") : folder) + "/" + kStationLockFile;
}

// The lock file as messages name it: alone for the current folder.
std::string lockName(const std::string& folder) {
  return folder.empty() || folder == "." ? std::string(kStationLockFile) : lockPath(folder);
}

// The process id the holder wrote into the file; 0 when it has not written it (yet).
long writtenHolder(int fd) {
  char text[32] = {};
  ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
  return got > 0 ? std::strtol(text, nullptr, 10) : 0;
}

// The name of a running process, as the system keeps it; "" when it cannot be read.
std::string processName(long pid) {
  if (pid <= 0) return "";
  int fd = ::open(("/proc/" + std::to_string(pid) + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char text[64] = {};
  ssize_t got = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  std::string name(text, got > 0 ? static_cast<std::size_t>(got) : 0);
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

std::string busyText(const std::string& folder, long holder, const std::string& program) {
  std::string text = folder == "." || folder.empty() ? std::string("this station folder")
                                                     : "the station folder " + folder;
  text += " is in use by " +
          (program.empty() || program == "orvex" ? std::string("another orvex") : program);
  if (holder > 0) text += " (process " + std::to_string(holder) + ")";
  return text;
}

}  // namespace

StationBusy::StationBusy(const std::string& folder, long holder, const std::string& program)
    : std::runtime_error(busyText(folder, holder, program)), holder(holder) {}

StationLock::StationLock(const std::string& folder) {
  const std::string path = lockPath(folder);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  const bool writable = fd >= 0;
  int error = errno;
  // A lock file this user may only read locks all the same.
  if (fd < 0 && (error == EACCES || error == EROFS || error == EPERM)) {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // No file to read either: why it could not be made is the reason.
    if (fd < 0 && errno != ENOENT) error = errno;
  }
  if (fd < 0) {
    if (error == ELOOP)
      throw StationLockUnavailable(lockName(folder) + " is a symbolic link; the lock is a file");
    throw StationLockUnavailable(lockName(folder) + ": " + std::strerror(error));
  }
  // The lock belongs to this open file description, so no other open or close of the file in
  // this process can drop it, and a second open in the same process is refused too.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno;
    long holder = writtenHolder(fd);
    ::close(fd);
    if (error == EWOULDBLOCK) throw StationBusy(folder, holder, processName(holder));
    throw StationLockUnavailable(lockName(folder) + ": " + std::strerror(error));
  }
  // The process id as text, for the next taker's message and an operator who looks at the file.
  if (writable && ::ftruncate(fd, 0) == 0) {
    std::string pid = std::to_string(::getpid()) + "\n";
    [[maybe_unused]] ssize_t written = ::pwrite(fd, pid.data(), pid.size(), 0);
  }
  fd_ = fd;
}

StationLock::~StationLock() {
  if (fd_ >= 0) ::close(fd_);  // drops the lock
}

std::optional<long> stationLockHolder(const std::string& folder) {
  int fd = ::open(lockPath(folder).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  // A shared lock is granted unless someone holds the exclusive one; it is let go at once.
  std::optional<long> holder;
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
    holder = errno == EWOULDBLOCK ? std::optional<long>(writtenHolder(fd)) : std::nullopt;
  ::close(fd);
  return holder;
}

}  // namespace orvex
