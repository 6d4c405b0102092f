/*
 * Turns the arguments into one CommandLine in a single pass from left to right, and prints nothing
 * itself. The first argument that cannot be taken ends the pass with Refuse and a reason, so a
 * wrong option after --help is still refused. A --listen value goes through parseListenAddress,
 * which splits host from port by the text alone and never looks the host up.
 */
#include "app/command_line.h"

namespace orvex {

const std::string_view kCommandLineUsage =
    "usage: orvex [--listen [HOST:]PORT] [--trace FILE] | orvex --help | orvex --version";

const std::string_view kCommandLineHelp =
    "usage: orvex [--listen [HOST:]PORT] [--trace FILE] | orvex --help | orvex --version\n"
    "Remote control of an Icom HF transceiver on the CI-V bus, on an 80 x 25 text screen.\n"
    "Run it in the station folder: ORVEX.PIF (the settings), ORVEX.DIR (the station directory),\n"
    "the four .SCR screen images, and COM1 / COM2 linked to the serial devices when they are\n"
    "not the machine's first two ports. The settings are changed with the setup command O.\n"
    "  --listen [HOST:]PORT  share the radio with other programs in Hamlib's rigctld\n"
    "             protocol on PORT of HOST (an address or localhost; 127.0.0.1 when left\n"
    "             out). The protocol has no password: anyone who reaches the port tunes\n"
    "             the radio.\n"
    "  --trace FILE  append a line to FILE for every frame to and from the radio and every\n"
    "             event around them (ports, status requests, errors, terminal mode)\n"
    "  --help     this text\n"
    "  --version  the program's version\n"
    "See orvex(1).\n";

std::optional<ListenAddress> parseListenAddress(std::string_view text) {
  ListenAddress address;
  std::string_view port = text;
  if (text.starts_with("[")) {
    // For "[::1]:4532" close is 4, so the host is "::1" and the port text starts at 6. A close of
    // 1 means empty brackets.
    std::size_t close = text.find("]:");
    if (close == std::string_view::npos || close == 1) return std::nullopt;
    address.host = std::string(text.substr(1, close - 1));
    port = text.substr(close + 2);
  } else if (std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    // The last colon splits host from port, so any earlier one means a bare IPv6 address, as in
    // "::1:4532".
    if (colon == 0 || text.substr(0, colon).find(':') != std::string_view::npos)
      return std::nullopt;  // an IPv6 address goes in brackets
    address.host = std::string(text.substr(0, colon));
    port = text.substr(colon + 1);
  }
  // Five digits at most keep number at 99999 or below, so the sum cannot overflow before the range
  // check; "00080" passes as 80.
  if (port.empty() || port.size() > 5) return std::nullopt;
  int number = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number < 1 || number > 65535) return std::nullopt;
  address.port = number;
  return address;
}

CommandLine parseCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--trace" || arg.starts_with("--trace=")) {
      // The separate form takes the next argument whatever it looks like, and ++i keeps the loop
      // from reading it again. A missing name and a bare "--trace=" both end as "", refused below.
      std::string file = arg == "--trace" ? (i + 1 < args.size() ? args[++i] : "") : arg.substr(8);
      if (file.empty()) {
        line.action = CommandLine::Action::Refuse;
        line.refusal = "--trace needs a file name";
        return line;
      }
      line.traceFile = file;
    } else if (arg == "--listen" || arg.starts_with("--listen=")) {
      std::string value;
      if (arg == "--listen") {
        if (i + 1 == args.size()) {
          line.action = CommandLine::Action::Refuse;
          line.refusal = "--listen needs a port";
          return line;
        }
        value = args[++i];
      } else {
        value = arg.substr(9);
      }
      // A repeated --listen replaces the earlier address.
      line.listen = parseListenAddress(value);
      if (!line.listen) {
        line.action = CommandLine::Action::Refuse;
        line.refusal = "--listen " + value + ": not a port or HOST:PORT";
        return line;
      }
    } else if (arg == "--help" || arg == "-h") {
      line.action = CommandLine::Action::Help;
    } else if (arg == "--version") {
      // Help wins over version in either order.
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
