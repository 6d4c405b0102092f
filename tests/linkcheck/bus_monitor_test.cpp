#include "linkcheck/bus_monitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "virtual_port.h"

namespace orvex::linkcheck {
namespace {

// The monitor on an in-memory line in virtual time.
class VirtualMonitor : public ::testing::Test, protected VirtualPort {
 protected:
  int linesWith(std::string_view text) const {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.find(text) != std::string::npos;
    }));
  }

  BusMonitor monitor{pollPoint_, tables(), PortChoice{}, output()};
};

TEST_F(VirtualMonitor, PrintsEveryFrameFromEveryAddressSendsNothingAndSumsUp) {
  MemoryLine& line = this->line();
  line.transmit(std::string("\xFE\xFE\x28\xE0\x03\xFD", 6), 1.0);  // another controller asks
  line.transmit(std::string("\xFE\xFE\xE0\x28\x03\x00\x05\x25\x14\xFD", 10), 1.06);
  line.transmit(std::string("\xFE\xFE\x00\x28\x00\x00\x40\x07\x07\xFD", 10), 2.0);
  line.transmit(std::string("\xFC\xFC\xFC", 3), 3.0);
  line.transmit(std::string("\xFE\xFE\x02", 3), 4.0);  // cut off when the monitor stops
  ASSERT_TRUE(monitor.open());
  monitor.listen(5.0);
  monitor.finish();
  EXPECT_TRUE(line.sent().empty());
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "port COM1: listening at 1200 baud, nothing is sent",
                "2026-12-20 12:00:01.050     1.050  bus         FE FE 28 E0 03 FD  from another "
                "address E0h: read frequency",
                "2026-12-20 12:00:01.143     1.143  bus         FE FE E0 28 03 00 05 25 14 FD  "
                "to another address E0h: reply frequency 14250.5 kHz in 0.093 s",
                "2026-12-20 12:00:02.083     2.083  bus         FE FE 00 28 00 00 40 07 07 FD  "
                "transceive frequency 7074 kHz",
                "2026-12-20 12:00:03.025     3.025  bus         FC FC FC  collision (FC)",
                "2026-12-20 12:00:05.000     5.000  bus         FE FE 02  fragment",
                "frames: 3",
                "  from another address E0h: read frequency: 1",
                "  to another address E0h: reply frequency: 1",
                "  transceive frequency: 1",
                "answered: 1, median 0.093 s, slowest 0.093 s",
                "no reply: 0",
                "refusals (FA): 0",
                "collisions (FC): 1",
                "fragments: 1",
            }));
}

TEST_F(VirtualMonitor, APortThatIsNotThereIsSaid) {
  line().setPresent(false);
  EXPECT_FALSE(monitor.open());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].substr(0, 25), "port COM1: error 68, COM1");
}

// A device named outright is named in the cause, as the link check names it, not as COM1.
TEST(Monitor, ADeviceNamedOutrightIsNamedInTheCause) {
  struct AbsentDevice : SerialPortTable {
    std::unique_ptr<SerialDevice> openPort(int, ReceiveBuffer&) override {
      throw PlatformError(errnum::DeviceUnavailable, "COM1 (/dev/ttyUSB7 is not there)");
    }
  };
  VirtualPort port;
  BusMonitor monitor(
      port.pollPoint_, [](int) { return std::make_unique<AbsentDevice>(); },
      PortChoice{1, "/dev/ttyUSB7"}, port.output());
  EXPECT_FALSE(monitor.open());
  EXPECT_EQ(port.lines, std::vector<std::string>{"port /dev/ttyUSB7: error 68, /dev/ttyUSB7 is not "
                                                 "there: Device unavailable"});
}

// A station jamming the bus for seconds: one line for each bounded piece of the run, its tail
// shown once the line is quiet, and the summary counting those pieces once each.
TEST_F(VirtualMonitor, ALongJamRunIsShownInWholePiecesAndItsTailOnceTheLineIsQuiet) {
  ASSERT_TRUE(monitor.open());
  const std::size_t run = 3 * maxStrayPiece + 100;
  line().transmit(std::string(run, '\xFC'), clock_.now() + 0.1);
  monitor.listen(clock_.now() + 0.2 + static_cast<double>(run) * MemoryLine::kByteTime + 1.0);
  EXPECT_EQ(linesWith("collision (FC)"), 4);
  monitor.finish();
  EXPECT_EQ(linesWith("collision (FC)"), 4) << "nothing was left for the end";
  EXPECT_EQ(linesWith("collisions (FC): 4"), 1);
}

// A transmitter stuck on the preamble: bounded lines, and the frame after the run still read.
TEST_F(VirtualMonitor, ARunOfPreamblesGivesBoundedLines) {
  ASSERT_TRUE(monitor.open());
  const std::string run(20 * maxStrayPiece, '\xFE');
  line().burst(run, clock_.now() + 0.1);
  line().transmit(bytesOfHex("FE FE 00 28 00 00 40 07 07 FD").value(), clock_.now() + 0.2);
  monitor.listen(clock_.now() + 2.0);
  monitor.finish();
  for (const std::string& line : lines) EXPECT_LE(line.size(), 3 * (maxStrayPiece + 16) + 80);
  EXPECT_EQ(linesWith("transceive frequency 7074 kHz"), 1);
}

}  // namespace
}  // namespace orvex::linkcheck
