// orvex-directory: the station directory ORVEX.DIR imported from and exported to the channel
// lists operators keep, and checked, pruned and sorted, on the program's own directory code.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "directory_tool/directory_tool.h"
#include "directory_tool/path_files.h"
#include "directory_tool/usage.h"
#include "platform/escaped_text.h"
#include "platform/linux/process_exit.h"
#include "platform/linux/station_lock.h"
#include "platform/version.h"

int main(int argc, char** argv) {
  using namespace orvex::dirtool;
  Arguments arguments;
  try {
    arguments = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const ArgumentError& e) {
    std::cerr << kToolName << ": " << orvex::escapedControls(e.what()) << "\n" << kUsage;
    return kExitFailed;
  }
  if (arguments.help) {
    std::cout << kUsage;
    return kExitDone;
  }
  if (arguments.version) {
    std::cout << kToolName << " " << orvex::programVersion() << "\n";
    return kExitDone;
  }
  if (!arguments.folder.empty() && ::chdir(arguments.folder.c_str()) != 0) {
    std::cerr << kToolName << ": " << orvex::escapedControls(arguments.folder) << ": "
              << std::strerror(errno) << "\n";
    return kExitFailed;
  }
  // A long list can leave out thousands of rows, one message each: standard error is written in
  // blocks rather than a write for every piece of every line.
  std::setvbuf(stderr, nullptr, _IOFBF, 1 << 16);
  std::cerr.unsetf(std::ios::unitbuf);
  return orvex::runToExit(kToolName, [&] {
    PathFiles files;
    Station station{files,
                    [] { return std::shared_ptr<void>(std::make_shared<orvex::StationLock>(".")); },
                    std::cout, std::cerr};
    return orvex::RunOutcome{runCommand(arguments, station)};
  });
}
