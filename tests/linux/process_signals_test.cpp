// The crash path: the terminal's reset bytes are written, then the emergency clean-ups run, then
// the process dies of the signal it got.
#include "platform/linux/process_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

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

// A request to end must reach the program even in a call that would wait for ever, such as the
// open of a FIFO nobody writes to: the call is cut short, not started again.
TEST(TerminationRequest, InterruptsABlockingCall) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        installSignalHandlers();
        char folder[] = "/tmp/orvex-fifo-XXXXXX";
        if (!mkdtemp(folder)) std::exit(2);
        const std::string fifo = std::string(folder) + "/ORVEX.PIF";
        if (mkfifo(fifo.c_str(), 0600) != 0) std::exit(2);
        const pthread_t opener = pthread_self();
        std::thread([opener] {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
          pthread_kill(opener, SIGTERM);
        }).detach();
        // Should the open start again, a writer ends it after a while so the test fails, not hangs.
        std::thread([fifo] {
          std::this_thread::sleep_for(std::chrono::seconds(2));
          open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        }).detach();
        const int fd = open(fifo.c_str(), O_RDONLY);
        const int err = errno;
        unlink(fifo.c_str());
        rmdir(folder);
        std::exit(fd < 0 && err == EINTR && terminationSignal() == SIGTERM ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

// A file-size limit (ulimit -f) makes a write past it fail with EFBIG, which the saves report as a
// full disk; the signal that comes with it must not end the program with the terminal left raw.
TEST(FileSizeLimit, WritePastTheLimitFailsAndTheProgramLives) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        installSignalHandlers();
        rlimit small{};
        getrlimit(RLIMIT_FSIZE, &small);
        small.rlim_cur = 512;
        if (setrlimit(RLIMIT_FSIZE, &small) != 0) std::exit(2);
        char path[] = "/tmp/orvex-limit-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) std::exit(2);
        unlink(path);
        const std::string bytes(2048, 'x');
        const ssize_t n = write(fd, bytes.data(), 512);
        const ssize_t past = write(fd, bytes.data(), bytes.size());
        const int err = errno;
        std::exit(n == 512 && past < 0 && err == EFBIG ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace orvex
