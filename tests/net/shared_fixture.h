#pragma once
// The program on the simulated radio with its network server listening, for the tests of the
// shared radio and of the replayed clients.

#include <string>

#include "panel/panel_fixture.h"
#include "platform/virtual/memory_network.h"

namespace orvex::testing {

struct Shared : Panel {
  // On the radio of a profile file when one is given.
  explicit Shared(const std::string& profileFile = {}, radio::RadioOptions options = {})
      : Panel(profileFile, options), net(s.clock) {
    s.program.listen(net.listen("127.0.0.1", 4532));
  }

  // A client connected at `at` that sends `lines` then; what it was answered once all is quiet.
  std::string ask(const std::string& lines, double at) {
    MemoryClient c = net.connect(at);
    c.send(lines, at);
    s.run();
    return c.take();
  }
  RigServer& server() { return *s.program.server(); }

  MemoryNetwork net;
};

}  // namespace orvex::testing
