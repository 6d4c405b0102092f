#include "platform/linux/station_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace orvex {

namespace {

std::string lockPath(const std::string& folder) {
  return (folder.empty() ? std::string(".") : folder) + "/" + kStationLockFile;
}

struct flock wholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

// The process id the holder wrote into the file; 0 when it has not written it yet.
long writtenHolder(int fd) {
  char text[32] = {};
  ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
  return got > 0 ? std::strtol(text, nullptr, 10) : 0;
}

// The holder of the lock on the open file `fd`, if another open file description holds it.
std::optional<long> holderOf(int fd) {
  struct flock probe = wholeFile(F_WRLCK);
  if (::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return std::nullopt;
  return writtenHolder(fd);
}

}  // namespace

StationBusy::StationBusy(const std::string& folder, long holder)
    : std::runtime_error((folder == "." || folder.empty() ? std::string("this station folder")
                                                          : "the station folder " + folder) +
                         " is in use by another orvex (process " + std::to_string(holder) + ")"),
      holder(holder) {}

StationLock::StationLock(const std::string& folder) {
  int fd = ::open(lockPath(folder).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    if (errno == EACCES || errno == EROFS || errno == EPERM) return;
    throw std::system_error(errno, std::generic_category(), lockPath(folder));
  }
  // An open-file-description lock: it belongs to this open, so no other open or close of the
  // file in this process can drop it, and a second open in the same process is refused too.
  struct flock lock = wholeFile(F_WRLCK);
  if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    int error = errno;
    std::optional<long> holder = holderOf(fd);
    ::close(fd);
    if (error == EACCES || error == EAGAIN) throw StationBusy(folder, holder.value_or(0));
    throw std::system_error(error, std::generic_category(), lockPath(folder));
  }
  // The process id as text, for an operator who looks at the file.
  std::string pid = std::to_string(::getpid()) + "\n";
  if (::ftruncate(fd, 0) == 0) {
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
  std::optional<long> holder = holderOf(fd);
  ::close(fd);
  return holder;
}

}  // namespace orvex
