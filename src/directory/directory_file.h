#pragma once
// Reading and saving the station directory file "ORVEX.DIR".

#include "core/services.h"
#include "directory/station_directory.h"

namespace orvex {

// Start-up's load, before any error recovery exists: a failure ends the program.
void loadDirectory(Services& services, StationDirectory& directory);
// The whole table back to the file, under the error recovery; clears `changed` once written.
void saveDirectory(Services& services, StationDirectory& directory);

}  // namespace orvex
