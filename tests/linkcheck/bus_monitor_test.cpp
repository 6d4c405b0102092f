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
