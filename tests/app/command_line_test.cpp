#include "app/command_line.h"

#include <gtest/gtest.h>

namespace orvex {
namespace {

using Action = CommandLine::Action;

struct Case {
  std::vector<std::string> args;
  Action action;
  std::string refusal;
  std::string traceFile = "";
};

TEST(CommandLine, TakesHelpAndVersionAndRefusesTheRest) {
  const Case cases[] = {
      {{}, Action::Run, ""},
      {{"--help"}, Action::Help, ""},
      {{"-h"}, Action::Help, ""},
      {{"--version"}, Action::Version, ""},
      {{"--version", "--help"}, Action::Help, ""},
      {{"--help", "--version"}, Action::Help, ""},
      {{"--bogus"}, Action::Refuse, "unknown option --bogus"},
      {{"--help", "-x"}, Action::Refuse, "unknown option -x"},
      {{"COM1"}, Action::Refuse, "unexpected argument COM1"},
      // The settings come from ORVEX.PIF only: no word of the command line is one.
      {{"--version", ""}, Action::Refuse, "unexpected argument "},
      {{"--trace", "bus.txt"}, Action::Run, "", "bus.txt"},
      {{"--trace=bus.txt", "--version"}, Action::Version, "", "bus.txt"},
      // The word after --trace is its file, even one that looks like an option.
      {{"--trace", "--help"}, Action::Run, "", "--help"},
      {{"--trace"}, Action::Refuse, "--trace needs a file name"},
      {{"--trace="}, Action::Refuse, "--trace needs a file name"},
  };
  for (const Case& c : cases) {
    CommandLine line = parseCommandLine(c.args);
    std::string shown = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.refusal, c.refusal) << shown;
    EXPECT_EQ(line.traceFile, c.traceFile) << shown;
  }
}

TEST(CommandLine, ListenTakesAPortOrAnAddressAndAPort) {
  const struct {
    const char* text;
    std::optional<std::string> host;  // nullopt: refused
    int port;
  } cases[] = {
      {"4532", "127.0.0.1", 4532},  // a bare port: the loopback address only
      {"1", "127.0.0.1", 1},
      {"65535", "127.0.0.1", 65535},
      {"0.0.0.0:4532", "0.0.0.0", 4532},
      {"localhost:4532", "localhost", 4532},
      {"[::1]:4532", "::1", 4532},
      {"0", std::nullopt, 0},
      {"65536", std::nullopt, 0},
      {"45x2", std::nullopt, 0},
      {"", std::nullopt, 0},
      {":4532", std::nullopt, 0},
      {"::1:4532", std::nullopt, 0},  // IPv6 goes in brackets
      {"[]:4532", std::nullopt, 0},
      {"[::1]4532", std::nullopt, 0},
      {"host:", std::nullopt, 0},
  };
  for (const auto& c : cases) {
    std::optional<ListenAddress> got = parseListenAddress(c.text);
    ASSERT_EQ(got.has_value(), c.host.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(got->host, *c.host) << c.text;
      EXPECT_EQ(got->port, c.port) << c.text;
    }
  }
  CommandLine line = parseCommandLine({"--listen", "4532"});
  EXPECT_EQ(line.action, Action::Run);
  ASSERT_TRUE(line.listen);
  EXPECT_EQ(line.listen->port, 4532);
  EXPECT_EQ(parseCommandLine({"--listen=0.0.0.0:4533"}).listen->host, "0.0.0.0");
  EXPECT_FALSE(parseCommandLine({}).listen) << "nothing listens without the option";
  EXPECT_EQ(parseCommandLine({"--listen"}).refusal, "--listen needs a port");
  EXPECT_EQ(parseCommandLine({"--listen", "x"}).refusal, "--listen x: not a port or HOST:PORT");
}

}  // namespace
}  // namespace orvex
