#pragma once
// One program at a time in a station folder. orvex holds this lock for its whole run, so a second
// orvex, or a tool that would rewrite the folder's files, learns that another program owns them
// instead of overwriting (or being overwritten by) its next save.

#include <optional>
#include <stdexcept>
#include <string>

namespace orvex {

// The lock's file in the station folder: an flock() over the whole file, which holds the holder's
// process id as text. flock works on a descriptor opened for reading only, so a lock file this
// user may not write (another user's, a read-only file system) still excludes.
inline constexpr const char kStationLockFile[] = "ORVEX.LCK";

// Another process holds the folder; `holder` is its process id (0 when the file does not say),
// `program` its name ("" when unknown: then it is taken for an orvex).
struct StationBusy : std::runtime_error {
  StationBusy(const std::string& folder, long holder, const std::string& program = "");
  long holder;
};

// The lock file cannot be opened at all (nor made), so the folder cannot be locked; the message
// says why.
struct StationLockUnavailable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class StationLock {
 public:
  // Takes the lock of `folder` for this object's lifetime, or throws StationBusy, or
  // StationLockUnavailable.
  explicit StationLock(const std::string& folder = ".");
  ~StationLock();
  StationLock(const StationLock&) = delete;
  StationLock& operator=(const StationLock&) = delete;

  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// The process that holds `folder`'s lock, if another one does.
std::optional<long> stationLockHolder(const std::string& folder = ".");

}  // namespace orvex
