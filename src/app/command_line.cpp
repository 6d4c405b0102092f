#include "app/command_line.h"

namespace orvex {

const std::string_view kCommandLineUsage = "usage: orvex [--help | --version]";

const std::string_view kCommandLineHelp =
    "usage: orvex [--help | --version]\n"
    "Remote control of an Icom HF transceiver on the CI-V bus, on an 80 x 25 text screen.\n"
    "Run it in the station folder: ORVEX.PIF (the settings), ORVEX.DIR (the station directory),\n"
    "the four .SCR screen images, and COM1 / COM2 linked to the serial devices when they are\n"
    "not the machine's first two ports. The settings are changed with the setup command O.\n"
    "  --help     this text\n"
    "  --version  the program's version\n"
    "See orvex(1).\n";

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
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
