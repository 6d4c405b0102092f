#pragma once
// Reading and saving the station directory file "ORVEX.DIR".

#include "core/services.h"
#include "directory/station_directory.h"

namespace orvex {

// Start-up's load, before any error recovery exists: a failure ends the program.
void loadDirectory(Services& services, StationDirectory& directory);
inline constexpr const char* kDirectoryCopy = "ORVEX.DIR.bak";

// The whole table back to the file, under the error recovery; clears `changed` once written.
// When the load left part of the file unread, the file replaced is kept as kDirectoryCopy first;
// returns whether a copy was kept (none when the file has gone since).
bool saveDirectory(Services& services, StationDirectory& directory);

}  // namespace orvex
