#include "app/command_line.h"

namespace orvex {

const std::string_view kCommandLineUsage = "usage: orvex [--trace FILE] [--help | --version]";

const std::string_view kCommandLineHelp =
    "usage: orvex [--trace FILE] [--help | --version]\n"
    "Remote control of an Icom HF transceiver on the CI-V bus, on an 80 x 25 text screen.\n"
    "Run it in the station folder: ORVEX.PIF (the settings), ORVEX.DIR (the station directory),\n"
    "the four .SCR screen images, and COM1 / COM2 linked to the serial devices when they are\n"
    "not the machine's first two ports. The settings are changed with the setup command O.\n"
    "  --trace FILE  append a line to FILE for every frame to and from the radio and every\n"
    "                event around them (ports, status requests, errors, terminal mode)\n"
    "  --help        this text\n"
    "  --version     the program's version\n"
    "See orvex(1).\n";

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--trace" || arg.starts_with("--trace=")) {
      std::string file = arg == "--trace" ? (i + 1 < args.size() ? args[++i] : "") : arg.substr(8);
      if (file.empty()) {
        line.action = CommandLine::Action::Refuse;
        line.refusal = "--trace needs a file name";
        return line;
      }
      line.traceFile = file;
    } else if (arg == "--help" || arg == "-h") {
      line.action = CommandLine::Action::Help;
    } else if (arg == "--version") {
      if (line.action != CommandLine::Action::Help) line.action = CommandLine::Action::Version;
    } else {
      line.action = CommandLine::Action::Refuse;
      line.refusal = arg.starts_with("-") ? "unknown option " + arg : "unexpected argument " + arg;
      return line;
    }
  }
  return line;
}

}  // namespace orvex
