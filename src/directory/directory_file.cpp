#include "directory/directory_file.h"

namespace orvex {

void loadDirectory(Services& services, StationDirectory& directory) {
  bool changed = directory.changed;
  directory = services.devices.readFileAs(kDirectoryFile, parseDirectoryFile);
  directory.changed = changed;
}

void saveDirectory(Services& services, StationDirectory& directory) {
  services.routine([&] {
    Console& console = services.console;
    console.setColors(7, 0, 0);
    console.clearWindow();
    console.locate(25, 24);
    console.print("Saving ** STATION DIRECTORY **");
    services.devices.replaceFile(kDirectoryFile, directoryFileBytes(directory));
    directory.changed = false;
  });
}

}  // namespace orvex
