// orvex-linkcheck: checks the CI-V link to the radio through the port orvex would use, and says
// what it finds, one line each.

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "linkcheck/bus_monitor.h"
#include "linkcheck/link_check.h"
#include "linkcheck/usage.h"
#include "platform/escaped_text.h"
#include "platform/linux/process_exit.h"
#include "platform/version.h"

int main(int argc, char** argv) {
  using namespace orvex::linkcheck;
  Arguments arguments;
  try {
    arguments = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const ArgumentError& e) {
    std::cerr << "orvex-linkcheck: " << orvex::escapedControls(e.what()) << "\n" << kUsageLine;
    return 2;
  }
  if (arguments.help) {
    std::cout << kUsage;
    return 0;
  }
  if (arguments.version) {
    std::cout << "orvex-linkcheck " << orvex::programVersion() << "\n";
    return 0;
  }
  // Names of devices and files are the operator's: their control characters are shown escaped.
  auto out = [](const std::string& line) {
    std::cout << orvex::escapedControls(line) << std::endl;
  };
  auto err = [](const std::string& line) {
    std::cerr << "orvex-linkcheck: " << orvex::escapedControls(line) << std::endl;
  };
  if (!arguments.decodeFile.empty()) return runDecode(arguments.decodeFile, out, err);
  return orvex::runToExit("orvex-linkcheck", [&] {
    if (arguments.readMemories) return orvex::RunOutcome{runReadMemories(arguments, out, err), ""};
    return orvex::RunOutcome{
        arguments.monitor ? runMonitor(arguments, out) : runLinkCheck(arguments, out, err), ""};
  });
}
