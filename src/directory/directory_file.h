#pragma once
// Reading and saving the station directory file "ORVEX.DIR".

#include "app/error_recovery.h"
#include "directory/station_directory.h"
#include "platform/platform.h"

namespace orvex {

inline constexpr const char* kDirectoryFile = "ORVEX.DIR";

// Start-up's load, before any error recovery exists: a failure ends the program.
void loadDirectory(Platform& platform, StationDirectory& directory);
// The whole table back to the file, under the error recovery; clears `changed` once written.
void saveDirectory(Platform& platform, ErrorRecovery& recovery, StationDirectory& directory);

}  // namespace orvex
