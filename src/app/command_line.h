#pragma once
// The few options orvex takes. Everything the program does is set in ORVEX.PIF; the command line
// only asks for help, the version or a trace of the bus, and a wrong option is refused before the
// terminal is taken.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvex {

// Where --listen shares the radio: a bare port is the loopback address only.
struct ListenAddress {
  std::string host = "127.0.0.1";
  int port = 0;
};

struct CommandLine {
  enum class Action { Run, Help, Version, Refuse };
  Action action = Action::Run;
  std::string refusal;    // for Refuse: what was wrong, for standard error
  std::string traceFile;  // --trace FILE: every event on the bus appended to FILE; "" for none
  std::optional<ListenAddress> listen;
};

// "4532", "0.0.0.0:4532", "localhost:4532" or "[::1]:4532"; nullopt when it is none of them.
std::optional<ListenAddress> parseListenAddress(std::string_view text);

// The text of --help, on standard output.
extern const std::string_view kCommandLineHelp;
// The line after a refusal, on standard error.
extern const std::string_view kCommandLineUsage;

// The arguments after the program's name.
CommandLine parseCommandLine(const std::vector<std::string>& args);

}  // namespace orvex
