// The program's serial channel on a real pty through the termios table and the real poll point:
// a CI-V exchange with its receive event, and an adapter pulled out while the program waits.
#include <gtest/gtest.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/error.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/poll_sleeper.h"
#include "platform/linux/pseudo_terminal.h"
#include "platform/linux/termios_port.h"
#include "platform/serial.h"

namespace orvex {
namespace {

using namespace std::string_literals;

double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

std::string readMaster(int fd, std::size_t n) {
  std::string out;
  for (int tries = 0; out.size() < n && tries < 40; ++tries) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char chunk[256];
    ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, n - out.size()));
    if (got <= 0) break;
    out.append(chunk, static_cast<std::size_t>(got));
  }
  return out;
}

class SerialChannelOnPty : public ::testing::Test {
 protected:
  void SetUp() override {
    alarm(30);
    char pattern[] = "/tmp/orvex-channel-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    pty_.linkAt(folder_ + "/COM1");
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    alarm(0);
  }
  TermiosPortConfig config() {
    TermiosPortConfig c;
    c.folder = folder_;
    c.fallback1 = c.fallback2 = "";
    return c;
  }

  std::string folder_;
  PseudoTerminal pty_;
  LinuxClock clock_;
  PollSleeper sleeper_{clock_};
  PollPoint pollPoint_{clock_, sleeper_};
};

TEST_F(SerialChannelOnPty, StatusRequestAndReplyWithReceiveEvent) {
  TermiosPortTable table(clock_, config());
  SerialChannel channel(table, pollPoint_);
  channel.open("COM1:1200,N,8,1,CS,DS", 11);
  const std::string request = "\xFE\xFE\x28\x02\x03\xFD";
  const std::string reply = "\xFE\xFE\x02\x28\x03\x00\x05\x25\x14\x00\xFD"s;
  std::string received;
  channel.setReceiveHandler(1, [&] { received += channel.read(channel.bytesWaiting()); });
  channel.receiveOn(1);

  channel.write(request);
  EXPECT_EQ(readMaster(pty_.masterFd(), request.size()), request);
  ASSERT_EQ(::write(pty_.masterFd(), reply.data(), reply.size()),
            static_cast<ssize_t>(reply.size()));
  double end = clock_.now() + 2;
  while (received.size() < reply.size() && clock_.now() < end) pollPoint_.wait(end, WaitFor::Time);
  EXPECT_EQ(received, reply);
  channel.close();
  EXPECT_FALSE(channel.isOpen());
}

TEST_F(SerialChannelOnPty, PulledAdapterRaises57AndTheWaitDoesNotSpin) {
  TermiosPortTable table(clock_, config());
  SerialChannel channel(table, pollPoint_);
  channel.open("COM1:1200,N,8,1,CS,DS");
  pty_.closeMaster();

  // The hangup wakes the poll point once; after that the device is no longer polled, so the rest
  // of the wait is spent asleep.
  double cpuBefore = cpuSeconds();
  double start = clock_.now();
  pollPoint_.wait(start + 0.5, WaitFor::Time);
  while (clock_.now() < start + 0.5) pollPoint_.wait(start + 0.5, WaitFor::Time);
  EXPECT_LT(cpuSeconds() - cpuBefore, 0.05);

  try {
    channel.write("\xFE\xFE\x28\x02\x03\xFD");
    FAIL() << "write on a pulled adapter went through";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.number(), errnum::DeviceIoError);
  }
  channel.close();
  EXPECT_FALSE(channel.isOpen());
}

}  // namespace
}  // namespace orvex
