#pragma once
// The link check's and the monitor's port on an in-memory line in virtual time: every rate opens
// the same line, whose far end each test scripts.

#include <memory>
#include <string>
#include <vector>

#include "linkcheck/link_check.h"
#include "platform/virtual/memory_serial.h"
#include "platform/virtual/scripted_keys.h"
#include "platform/virtual/virtual_clock.h"
#include "platform/virtual/virtual_sleeper.h"

namespace orvex::linkcheck {

struct VirtualPort {
  struct SameTable : SerialPortTable {
    explicit SameTable(MemoryPortTable& ports) : ports(ports) {}
    std::unique_ptr<SerialDevice> openPort(int port, ReceiveBuffer& buffer) override {
      return ports.openPort(port, buffer);
    }
    MemoryPortTable& ports;
  };

  PortTables tables() {
    return [this](int) { return std::make_unique<SameTable>(ports_); };
  }
  Output output() {
    return [this](const std::string& line) { lines.push_back(line); };
  }
  MemoryLine& line() { return ports_.line(1); }

  VirtualClock clock_;
  ScriptedKeys keys_{clock_};
  VirtualSleeper sleeper_{clock_, keys_};
  PollPoint pollPoint_{clock_, sleeper_};
  MemoryPortTable ports_{clock_};
  std::vector<std::string> lines;  // what was said, one line each
};

}  // namespace orvex::linkcheck
