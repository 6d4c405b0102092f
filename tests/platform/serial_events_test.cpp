// The serial channel's receive events and error rules on the in-memory line.

#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/virtual/virtual_platform.h"
#include "support/errors.h"

namespace orvex {
namespace {

using testing::errorNumberOf;

struct Events : ::testing::Test {
  Events() {
    line().setEcho(false);
    vp.serial.open("COM1:1200,N,8,1,CS,DS", 11);
  }
  MemoryLine& line() { return vp.ports.line(1); }
  // Let virtual time pass through the poll point, as a waiting loop does.
  void waitUntil(double t) {
    while (vp.clock.now() < t) vp.pollPoint.wait(t, WaitFor::Time);
  }
  VirtualPlatform vp;
  std::vector<double> runs;  // when the handler ran
};

TEST_F(Events, HandlerRunsAtThePollPointAfterNewBytesAndOnlyWhileOn) {
  vp.serial.setReceiveHandler(1, [&] {
    runs.push_back(vp.clock.now());
    vp.serial.read(vp.serial.bytesWaiting());
  });
  line().transmit("ab", 0.0);  // while off: raises nothing at the poll points meanwhile
  waitUntil(0.5);
  EXPECT_TRUE(runs.empty());
  // Bytes that came while off and that no poll point has looked at yet raise nothing either.
  line().transmit("cd", 0.5);
  vp.clock.advanceTo(0.8);
  vp.serial.receiveOn(1);
  waitUntil(1.0);
  EXPECT_TRUE(runs.empty()) << "bytes that came while off raise no event when it is turned on";
  EXPECT_EQ(vp.serial.bytesWaiting(), 4);
  line().transmit("e", 1.0);
  waitUntil(2.0);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_DOUBLE_EQ(runs[0], 1.0 + 1.0 / 120) << "at the first poll point after the byte";
  // Turning off drops an event already due.
  line().transmit("d", 2.0);
  vp.clock.advanceTo(2.5);
  vp.serial.receiveOff(1);
  vp.serial.receiveOn(1);
  waitUntil(3.0);
  EXPECT_EQ(runs.size(), 1u);
}

TEST_F(Events, EventsAreHeldWhileTheHandlerRunsAndDeliveredAfterIt) {
  int depth = 0, maxDepth = 0;
  vp.serial.setReceiveHandler(1, [&] {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    runs.push_back(vp.clock.now());
    waitUntil(vp.clock.now() + 0.2);  // bytes go on arriving meanwhile
    vp.serial.read(vp.serial.bytesWaiting());
    --depth;
  });
  vp.serial.receiveOn(1);
  line().transmit("0123456789", 0.0);
  waitUntil(1.0);
  EXPECT_EQ(maxDepth, 1) << "one handler at a time";
  ASSERT_EQ(runs.size(), 2u) << "the event held while it ran is delivered once it returned";
  EXPECT_DOUBLE_EQ(runs[1], runs[0] + 0.2);
  // Bytes left behind by a handler raise the event again as they come.
  std::vector<double> again;
  vp.serial.setReceiveHandler(1, [&] {
    again.push_back(vp.clock.now());
    vp.serial.read(1);
  });
  line().transmit("xy", 1.0);
  waitUntil(2.0);
  EXPECT_EQ(again.size(), 2u);
}

TEST_F(Events, AWaitEndsOnTimeWhileAPeersBytesAreServed) {
  std::string got;
  vp.serial.setReceiveHandler(1, [&] { got += vp.serial.read(vp.serial.bytesWaiting()); });
  vp.serial.receiveOn(1);
  line().transmit("FE FE 02 28", 0.0);  // 11 bytes
  waitUntil(0.2);
  EXPECT_DOUBLE_EQ(vp.clock.now(), 0.2);
  EXPECT_EQ(got.size(), 11u) << "a byte every 1/120 s: all 11 within 0.2 s";
}

TEST_F(Events, OverflowAndLineFaultsAreRaisedWhenRead) {
  line().burst(std::string(5000, 'A'), 0.1);
  waitUntil(0.2);
  EXPECT_EQ(vp.serial.bytesWaiting(), 4096);
  EXPECT_EQ(errorNumberOf([&] { vp.serial.read(10); }), errnum::BufferOverflow);
  EXPECT_EQ(vp.serial.read(10), std::string(10, 'A')) << "raised once, then the bytes read";

  vp.serial.close();
  vp.serial.open("COM1:1200,N,8,1,CS,DS");
  line().transmit("o", 0.3);
  line().transmitFaulty('k', 0.3);
  waitUntil(0.4);
  EXPECT_EQ(vp.serial.read(1), "o");
  EXPECT_EQ(errorNumberOf([&] { vp.serial.read(1); }), errnum::DeviceIoError);
}

TEST_F(Events, OpenCloseAndEventPortErrors) {
  struct Case {
    const char* what;
    std::function<void()> step;
    int number;
  } cases[] = {
      {"open twice", [&] { vp.serial.open("COM1:1200,N,8,1,CS,DS"); }, errnum::FileAlreadyOpen},
      {"option text", [&] { vp.serial.open("COM1:1200,X,8,1"); }, errnum::BadFileName},
      {"unknown option", [&] { vp.serial.open("COM1:1200,N,8,1,ZZ"); }, errnum::BadFileName},
      {"port not in the table",
       [&] {
         vp.serial.close();
         vp.serial.open("COM3:1200,N,8,1,CS,DS");
       },
       errnum::DeviceUnavailable},
      {"event port 3", [&] { vp.serial.receiveOn(3); }, errnum::IllegalFunctionCall},
      {"event port 0", [&] { vp.serial.setReceiveHandler(0, [] {}); }, errnum::IllegalFunctionCall},
  };
  for (const Case& c : cases) EXPECT_EQ(errorNumberOf(c.step), c.number) << c.what;
}

TEST_F(Events, AVanishedLineRaises57AndNoLongerWakesThePollPoint) {
  line().unplug(0.5);
  waitUntil(1.0);
  EXPECT_THROW(vp.serial.write("x"), PlatformError);
  EXPECT_THROW(vp.serial.bytesWaiting(), PlatformError);
  long sleeps = vp.sleeper.sleeps();
  waitUntil(100.0);
  EXPECT_LE(vp.sleeper.sleeps() - sleeps, 1) << "a gone line is not polled again";
}

// The transmit queue holds 512 bytes: a write that finds no room waits until the line has taken
// enough, and no more; what is queued is told as line time.
TEST_F(Events, TheTransmitQueueHolds512Bytes) {
  const double byte = 1.0 / 120;
  vp.serial.write(std::string(500, 'a'));
  EXPECT_EQ(vp.clock.now(), 0.0) << "room for all of it: at once";
  EXPECT_NEAR(vp.serial.queuedSeconds(), 500 * byte, 1e-9);
  vp.serial.write(std::string(100, 'b'));
  EXPECT_NEAR(vp.clock.now(), 88 * byte, 1e-9) << "until 88 bytes have gone";
  EXPECT_NEAR(vp.serial.queuedSeconds(), 512 * byte, 1e-9);
  vp.serial.write(std::string(700, 'c'));
  EXPECT_NEAR(vp.clock.now(), 600 * byte, 1e-9) << "more than the queue holds: once it is empty";
  EXPECT_EQ(line().sent().size(), 1300u);
}

}  // namespace
}  // namespace orvex
