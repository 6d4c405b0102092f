#pragma once
// The few options orvex takes. Everything the program does is set in ORVEX.PIF; the command line
// only asks for help or the version, and a wrong option is refused before the terminal is taken.

#include <string>
#include <string_view>
#include <vector>

namespace orvex {

struct CommandLine {
  enum class Action { Run, Help, Version, Refuse };
  Action action = Action::Run;
  std::string refusal;  // for Refuse: what was wrong, for standard error
};

// The text of --help, on standard output.
extern const std::string_view kCommandLineHelp;
// The line after a refusal, on standard error.
extern const std::string_view kCommandLineUsage;

// The arguments after the program's name.
CommandLine parseCommandLine(const std::vector<std::string>& args);

}  // namespace orvex
