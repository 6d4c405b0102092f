#pragma once
// orvex-directory's commands over a station folder: the arguments, and each command run against
// the folder's files, with what it prints and the exit status it ends with.

#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "directory_tool/directory_edits.h"
#include "platform/files.h"

namespace orvex::dirtool {

inline constexpr const char kToolName[] = "orvex-directory";

// Exit statuses: everything taken; something left out or found; failed with nothing written.
inline constexpr int kExitDone = 0;
inline constexpr int kExitLeftOut = 1;
inline constexpr int kExitFailed = 2;

struct ArgumentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A path the station's files refuse to read or write at all (a folder, a device, a file far too
// large, an empty name); the message names the path and says why.
struct FileRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Arguments {
  bool help = false;
  bool version = false;
  std::string folder;  // -C FOLDER; "" for the current one
  std::string command;
  std::vector<std::string> operands;
  bool all = false;
  bool replace = false;
  bool dryRun = false;
  ListFormat format = ListFormat::Chirp;
  bool memoryTable = true;  // memories: the table unless --format names a list
  bool intoDirectory = false;
  SortKey sortBy = SortKey::Frequency;
};

// Raises ArgumentError naming what is wrong.
Arguments parseArguments(const std::vector<std::string>& args);

// What a command needs of the world. `files` reads and saves by path (relative to the station
// folder, the current one when the command runs), raising PlatformError or FileRefused;
// `lockFolder` takes the station folder's lock for as long as the returned handle lives, or raises
// StationBusy naming the process that holds it (any other failure to take it is reported as such).
// A command that writes ORVEX.DIR takes the lock before it reads the file and holds it to its end.
struct Station {
  FileSystem& files;
  std::function<std::shared_ptr<void>()> lockFolder;
  std::ostream& out;
  std::ostream& err;
};

// Runs the command and returns the exit status.
int runCommand(const Arguments& arguments, Station& station);

}  // namespace orvex::dirtool
