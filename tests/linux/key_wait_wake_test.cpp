// A wait for a key on the real poll point is also woken by a byte on the serial port, and the
// receive handler runs there: a key loop that shows received bytes sleeps instead of spinning.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/linux/linux_clock.h"
#include "platform/linux/poll_sleeper.h"
#include "platform/linux/pseudo_terminal.h"
#include "platform/linux/termios_port.h"
#include "platform/serial.h"

namespace orvex {
namespace {

double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

TEST(KeyWait, AByteOnThePortWakesItAndItsHandlerRuns) {
  alarm(30);  // a wait that never wakes fails the run instead of hanging it
  char pattern[] = "/tmp/orvex-keywait-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  {
    PseudoTerminal pty;
    pty.linkAt(folder + "/COM2");
    LinuxClock clock;
    PollSleeper sleeper(clock);
    PollPoint pollPoint(clock, sleeper);
    TermiosPortConfig config;
    config.folder = folder;
    config.fallback1 = config.fallback2 = "";
    TermiosPortTable table(clock, config);
    SerialChannel channel(table, pollPoint);
    channel.open("COM2:1200,N,8,1,CS,DS");
    std::string shown;
    channel.setReceiveHandler(2, [&] { shown += channel.read(channel.bytesWaiting()); });
    channel.receiveOn(2);

    // The far end sends a while later; meanwhile the wait sleeps.
    std::thread farEnd([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      EXPECT_EQ(::write(pty.masterFd(), "Z", 1), 1);
    });
    double cpuBefore = cpuSeconds();
    double start = clock.now();
    while (shown.empty() && clock.now() < start + 5) pollPoint.wait(kNoDeadline, WaitFor::Key);
    farEnd.join();
    EXPECT_EQ(shown, "Z");
    EXPECT_GE(clock.now() - start, 0.3);
    EXPECT_LT(clock.now() - start, 2.0);
    EXPECT_LT(cpuSeconds() - cpuBefore, 0.1) << "the wait slept";
    channel.close();
  }
  std::filesystem::remove_all(folder);
  alarm(0);
}

}  // namespace
}  // namespace orvex
