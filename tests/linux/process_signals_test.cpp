// The crash path: the terminal's reset bytes are written, then the emergency clean-ups run, then
// the process dies of the signal it got.
#include "platform/linux/process_signals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace orvex {
namespace {

// The file the reset bytes go to; the clean-up copies it to stderr for the death test to see.
int resetFile = -1;

void reportCleanup(void* context) {
  char bytes[64];
  const ssize_t n = pread(resetFile, bytes, sizeof bytes, 0);
  const char before[] = "[before clean-up:";
  [[maybe_unused]] ssize_t w = write(2, before, sizeof before - 1);
  if (n > 0) w = write(2, bytes, static_cast<std::size_t>(n));
  w = write(2, "]", 1);
  const char* name = static_cast<const char*>(context);
  w = write(2, name, std::char_traits<char>::length(name));
}

void removedCleanup(void*) { [[maybe_unused]] ssize_t w = write(2, "[removed ran]", 13); }

class CrashPath : public testing::TestWithParam<int> {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(CrashPath, RestoresCleansUpAndDiesOfTheSignal) {
  const int sig = GetParam();
  EXPECT_EXIT(
      {
        char path[] = "/tmp/orvex-reset-XXXXXX";
        resetFile = mkstemp(path);
        unlink(path);
        struct termios mode {};
        setTerminalRestore(resetFile, mode, "RESET");
        installSignalHandlers();
        const int removed = addEmergencyCleanup(removedCleanup, nullptr);
        static char name[] = "[lock released]";
        ASSERT_GE(addEmergencyCleanup(reportCleanup, name), 0);
        removeEmergencyCleanup(removed);
        raise(sig);
        std::exit(0);
      },
      testing::KilledBySignal(sig), "^\\[before clean-up:RESET\\]\\[lock released\\]$");
}

INSTANTIATE_TEST_SUITE_P(CrashSignals, CrashPath,
                         testing::Values(SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

TEST(CrashPathOnce, ClearedRestoreIsNotWritten) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        char path[] = "/tmp/orvex-reset-XXXXXX";
        resetFile = mkstemp(path);
        unlink(path);
        struct termios mode {};
        setTerminalRestore(resetFile, mode, "RESET");
        clearTerminalRestore();
        installSignalHandlers();
        static char name[] = "[done]";
        addEmergencyCleanup(reportCleanup, name);
        abort();
      },
      testing::KilledBySignal(SIGABRT), "^\\[before clean-up:\\]\\[done\\]$");
}

}  // namespace
}  // namespace orvex
