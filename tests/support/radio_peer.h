#pragma once
// The simulated transceiver as the far end of an in-memory serial line: the same model the
// pseudo-terminal simulator runs, driven by the virtual times of the program's bytes.

#include "platform/virtual/memory_serial.h"
#include "radio/model/radio_model.h"

namespace orvex {

class RadioPeer : public SerialPeer {
 public:
  explicit RadioPeer(radio::RadioOptions options = {}) : model(options) {}

  void hear(std::uint8_t byte, double time, MemoryLine& line) override {
    model.hear(byte, time);
    send(line);
  }
  // The operator turns the radio's dial at `time`.
  void dialTurned(std::uint64_t hz, double time, MemoryLine& line) {
    model.dialTurned(hz, time);
    send(line);
  }

  radio::RadioModel model;

 private:
  void send(MemoryLine& line) {
    for (const radio::Transmission& t : model.takeTransmissions())
      line.transmit(std::string(t.bytes.begin(), t.bytes.end()), t.earliest, t.heldAt, t.heldFor);
  }
};

}  // namespace orvex
