#pragma once
// One program at a time in a station folder. orvex holds this lock for its whole run, so a second
// orvex, or a tool that would rewrite the folder's files, learns that another program owns them
// instead of overwriting (or being overwritten by) its next save.

#include <optional>
#include <stdexcept>
#include <string>

namespace orvex {

// The lock's file in the station folder: an open-file-description write lock over the whole file,
// which holds the holder's process id as text.
inline constexpr const char kStationLockFile[] = "ORVEX.LCK";

// Another process holds the folder; `holder` is its process id.
struct StationBusy : std::runtime_error {
  StationBusy(const std::string& folder, long holder);
  long holder;
};

class StationLock {
 public:
  // Takes the lock of `folder` for this object's lifetime, or throws StationBusy. A folder where
  // the lock file cannot be made (read-only) is left unlocked: nothing can be saved there anyway.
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
