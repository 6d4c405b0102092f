#include "app/command_line.h"

#include <gtest/gtest.h>

namespace orvex {
namespace {

using Action = CommandLine::Action;

struct Case {
  std::vector<std::string> args;
  Action action;
  std::string refusal;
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
  };
  for (const Case& c : cases) {
    CommandLine line = parseCommandLine(c.args);
    std::string shown = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.refusal, c.refusal) << shown;
  }
}

}  // namespace
}  // namespace orvex
