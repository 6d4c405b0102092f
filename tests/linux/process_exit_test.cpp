// The outer frame of the programs: every way out of the body becomes an exit status, with one line
// on standard error printed only after the body's objects (the platform, the terminal) are gone.
#include "platform/linux/process_exit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/error.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/process_signals.h"
#include "platform/linux/pseudo_terminal.h"

namespace orvex {
namespace {

// Says on standard error when the body's scope has been left.
struct ScopeMark {
  ~ScopeMark() { [[maybe_unused]] ssize_t n = ::write(2, "[body left]", 11); }
};

struct Case {
  const char* what;
  std::function<RunOutcome()> body;
  std::function<bool(int)> ended;
  const char* standardError;  // a regular expression
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class ProcessExit : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(ProcessExit, EndsAsTheBodyLeft) {
  const Case& c = GetParam();
  EXPECT_EXIT(std::exit(runToExit("orvex",
                                  [&] {
                                    ScopeMark mark;
                                    return c.body();
                                  })),
              c.ended, c.standardError);
}

const Case kCases[] = {
    {"Returns",
     [] {
       return RunOutcome{0, {}};
     },
     testing::ExitedWithCode(0), "^\\[body left\\]$"},
    {"ReturnsWithMessage",
     [] {
       return RunOutcome{3, "COM1 gone"};
     },
     testing::ExitedWithCode(3), "^\\[body left\\]orvex: COM1 gone\n$"},
    {"ReturnsWithMessageAndNote",
     [] {
       return RunOutcome{1, "ORVEX.PIF: File not found", "copy it here"};
     },
     testing::ExitedWithCode(1),
     "^\\[body left\\]orvex: ORVEX.PIF: File not found\norvex: copy it here\n$"},
    {"ThrowsAStandardException",
     []() -> RunOutcome { throw PlatformError(errnum::DeviceUnavailable, "COM1"); },
     testing::ExitedWithCode(1), "^\\[body left\\]orvex: [^\n]*COM1[^\n]*\n$"},
    // A device name may hold escape sequences; the terminal shows them rather than acting on them.
    {"ReturnsWithControlCharacters",
     [] {
       return RunOutcome{1, "COM1 (/nonexistent/\x1b]0;PWNED\a\x1b[2J is not there)", "x\ny"};
     },
     testing::ExitedWithCode(1),
     "^\\[body left\\]orvex: COM1 \\(/nonexistent/\\\\e]0;PWNED\\\\x07\\\\e\\[2J is not "
     "there\\)\norvex: x\\\\x0ay\n$"},
    {"ThrowsWithControlCharacters",
     []() -> RunOutcome { throw std::runtime_error("bad \x1b[2J name"); },
     testing::ExitedWithCode(1), "^\\[body left\\]orvex: bad \\\\e\\[2J name\n$"},
    {"RunsOutOfMemory", []() -> RunOutcome { throw std::bad_alloc(); }, testing::ExitedWithCode(1),
     "^\\[body left\\]orvex: out of memory\n$"},
    {"ThrowsSomethingElse", []() -> RunOutcome { throw 42; }, testing::ExitedWithCode(1),
     "^\\[body left\\]orvex: [^\n]+\n$"},
    {"AskedToEnd", []() -> RunOutcome { throw TerminationRequested(SIGTERM); },
     testing::KilledBySignal(SIGTERM), "^\\[body left\\]$"},
    // A request to end cuts a call short, and the failure that follows is the request's.
    {"FailsWhileAskedToEnd",
     []() -> RunOutcome {
       installSignalHandlers();
       raise(SIGINT);
       throw PlatformError(errnum::DeviceIoError, "ORVEX.PIF");
     },
     testing::KilledBySignal(SIGINT), "^\\[body left\\]$"},
};

INSTANTIATE_TEST_SUITE_P(WaysOut, ProcessExit, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.what);
                         });

// The whole real platform on a pseudo-terminal standing in for the operator's terminal: whatever is
// thrown, the terminal has its modes back when the program ends.
TEST(ProcessExitOnATerminal, TheTerminalIsGivenBackWhateverIsThrown) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        PseudoTerminal terminal;
        std::thread([fd = terminal.masterFd()] {  // the terminal emulator reads what is drawn
          char sink[4096];
          while (::read(fd, sink, sizeof sink) > 0) {
          }
        })
            .detach();
        int slave = ::open(terminal.slavePath().c_str(), O_RDWR | O_NOCTTY);
        termios shell{};
        tcgetattr(slave, &shell);
        shell.c_lflag |= ICANON | ECHO | ISIG;
        tcsetattr(slave, TCSANOW, &shell);
        tcgetattr(slave, &shell);
        dup2(slave, STDIN_FILENO);
        dup2(slave, STDOUT_FILENO);
        setenv("TERM", "xterm", 1);
        const int status = runToExit("orvex", []() -> RunOutcome {
          TermiosPortConfig none;
          none.folder = "/nonexistent";
          none.fallback1 = none.fallback2 = "";
          LinuxPlatform platform(none);
          termios taken{};
          tcgetattr(STDIN_FILENO, &taken);
          if (taken.c_lflag & ICANON) std::_Exit(90);  // the screen did not take the terminal
          platform.console.print("HELLO");
          throw 42;
        });
        termios after{};
        tcgetattr(slave, &after);
        const bool back = after.c_lflag == shell.c_lflag && after.c_iflag == shell.c_iflag &&
                          after.c_oflag == shell.c_oflag;
        std::_Exit(back ? status : 91);
      },
      testing::ExitedWithCode(1), "^orvex: [^\n]+\n$");
}

}  // namespace
}  // namespace orvex
