// The server on its own, on a radio the test describes: what it does while the radio cannot be
// reached.

#include "net/rig_server.h"

#include <gtest/gtest.h>

#include "platform/virtual/memory_network.h"
#include "platform/virtual/virtual_platform.h"

namespace orvex {
namespace {

struct ServerOnly : ::testing::Test {
  ServerOnly()
      : net(p.clock),
        server(p.pollPoint, net.listen("127.0.0.1", 4532),
               RigRadio{[this] { return reading; },
                        [this](const RigRequest&) {
                          ++setsCarriedOut;
                          return rigerr::Ok;
                        }}) {}

  // Lines from one client; the main loop's turns between the server's wakes; what came back.
  std::string ask(const std::string& lines) {
    MemoryClient client = net.connect(p.clock.now());
    client.send(lines, p.clock.now());
    for (int turn = 0; turn < 20; ++turn) {
      p.pollPoint.wait(p.clock.now() + 0.05, WaitFor::Time);
      server.carryOutPendingSets();
    }
    return client.take();
  }

  VirtualPlatform p;
  MemoryNetwork net;
  RigReading reading;
  int setsCarriedOut = 0;
  RigServer server;
};

TEST_F(ServerOnly, WhileTheRadioCannotBeReachedReadsAndSetsTimeOutAtOnce) {
  reading.sides[0] = {true, 14074000, ModeCode::Usb};
  reading.available = false;
  EXPECT_EQ(ask("f\nF 7040000\n+M USB 2400\n\\get_powerstat\n"),
            "RPRT -5\nRPRT -5\nset_mode: USB 2400\nRPRT -5\n1\n");
  EXPECT_EQ(setsCarriedOut, 0);
  reading.available = true;
  EXPECT_EQ(ask("f\nF 7040000\n"), "14074000\nRPRT 0\n");
  EXPECT_EQ(setsCarriedOut, 1);
}

}  // namespace
}  // namespace orvex
