#include "directory/directory_file.h"

namespace orvex {

void loadDirectory(Services& services, StationDirectory& directory) {
  bool changed = directory.changed;
  directory = services.devices.readFileAs(kDirectoryFile, parseDirectoryFile);
  directory.changed = changed;
}

bool saveDirectory(Services& services, StationDirectory& directory) {
  bool kept = false;
  services.routine([&] {
    Console& console = services.console;
    console.setColors(7, 0, 0);
    console.clearWindow();
    console.locate(25, 24);
    console.print("Saving ** STATION DIRECTORY **");
    // What the table does not hold would be lost with the old file: it stays as a copy. Once the
    // file has been written from the table there is nothing more to keep.
    if (directory.leftUnread) kept = services.devices.keepCopy(kDirectoryFile, kDirectoryCopy);
    services.devices.replaceFile(kDirectoryFile, directoryFileBytes(directory));
    directory.leftUnread = false;
    directory.changed = false;
  });
  return kept;
}

}  // namespace orvex
