#include "directory/directory_file.h"

namespace orvex {

void loadDirectory(Platform& platform, StationDirectory& directory) {
  bool changed = directory.changed;
  StationDirectory loaded = parseDirectoryFile(platform.files.readFile(kDirectoryFile));
  loaded.changed = changed;
  directory = std::move(loaded);
}

void saveDirectory(Platform& platform, ErrorRecovery& recovery, StationDirectory& directory) {
  Console& console = platform.console;
  console.setColors(7, 0, 0);
  console.clearWindow();
  console.locate(25, 24);
  console.print("Saving ** STATION DIRECTORY **");
  std::string bytes = directoryFileBytes(directory);
  recovery.attempt([&] { platform.files.replaceFile(kDirectoryFile, bytes); });
  directory.changed = false;
}

}  // namespace orvex
