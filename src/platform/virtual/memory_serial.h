#pragma once
// An in-memory serial line for scenarios: the far end is a peer that hears every byte the program
// sends with its virtual time and answers with bytes paced at the line's speed. On a CI-V bus every
// station hears what it sends, so the program's own bytes come back to it (echo on by default).

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/serial.h"
#include "platform/virtual/virtual_clock.h"

namespace orvex {

class MemoryLine;

class SerialPeer {
 public:
  virtual ~SerialPeer() = default;
  // One byte sent by the program, finished on the line at `time`.
  virtual void hear(std::uint8_t byte, double time, MemoryLine& line) = 0;
};

struct SentByte {
  double time;  // when the byte finished on the line
  std::uint8_t value;
};

class MemoryLine {
 public:
  static constexpr double kByteTime = 1.0 / 120.0;  // 1200 baud, 10 bits a byte

  explicit MemoryLine(VirtualClock& clock) : clock_(clock) {}

  void setPeer(SerialPeer* peer) { peer_ = peer; }
  void setEcho(bool on) { echo_ = on; }
  // The peer (or a test) puts bytes on the line, starting no earlier than `at`, one every
  // 1/120 s after whatever the far end is already sending. With `heldFor`, byte `heldAt` and the
  // ones behind it reach the program no sooner than `heldFor` after it crossed the line, as a USB
  // adapter hands bytes over in chunks.
  void transmit(std::string_view bytes, double at, std::size_t heldAt = 0, double heldFor = 0);
  // All of `bytes` at once at `at`, as a USB adapter hands over a block.
  void burst(std::string_view bytes, double at);
  // One byte that arrives at `at` with a framing error.
  void transmitFaulty(std::uint8_t byte, double at);
  // The device vanishes at `at` (an adapter unplugged).
  void unplug(double at) { unplugAt_ = at; }
  void setPresent(bool present) { present_ = present; }
  bool present() const { return present_; }
  // What an open of a line not present advises (a device this user may not open); "" for none.
  void setOpenAdvice(std::string advice) { openAdvice_ = std::move(advice); }
  const std::string& openAdvice() const { return openAdvice_; }

  // Everything the program sent, with times; and the sent bytes grouped into CI-V frames.
  const std::vector<SentByte>& sent() const { return sent_; }
  std::vector<std::string> sentFrames() const;
  void clearSent() { sent_.clear(); }
  int opens() const { return opens_; }
  // The rate the port was last opened at.
  int baud() const { return baud_; }
  void setBaud(int baud) { baud_ = baud; }
  bool isOpen() const { return open_; }

  // Used by the device.
  void programWrites(std::string_view bytes);
  void deliverDue(ReceiveBuffer& buffer);
  double nextArrival() const;
  double programLineFree() const { return programLineFree_; }
  // Bytes that arrived while the port was closed are gone; those still on their way arrive.
  void opened() {
    ++opens_;
    open_ = true;
    unplugAt_ = kNoDeadline;  // a port opened afresh is a device plugged in again
    arrivals_.erase(arrivals_.begin(), arrivals_.upper_bound(clock_.now()));
  }
  void closed() { open_ = false; }

 private:
  struct Arrival {
    double time;
    char value;
    bool fault;
  };
  void schedule(double time, char value, bool fault);

  VirtualClock& clock_;
  SerialPeer* peer_ = nullptr;
  bool echo_ = true;
  bool present_ = true;
  std::string openAdvice_;
  bool open_ = false;
  int opens_ = 0;
  int baud_ = 1200;
  double unplugAt_ = kNoDeadline;
  double programLineFree_ = 0;  // when the program's last byte is done
  double peerLineFree_ = 0;
  double heldUntil_ = 0;  // when the last byte held back reaches the program
  std::multimap<double, Arrival> arrivals_;
  std::vector<SentByte> sent_;
};

// Ports 1 and 2 as in-memory lines.
class MemoryPortTable : public SerialPortTable {
 public:
  explicit MemoryPortTable(VirtualClock& clock) : lines_{MemoryLine(clock), MemoryLine(clock)} {}
  MemoryLine& line(int port) { return lines_.at(port - 1); }
  std::unique_ptr<SerialDevice> openPort(int port, ReceiveBuffer& buffer) override;
  // Notes the rate on the line; the line's timing stays that of 1200 baud.
  std::unique_ptr<SerialDevice> openPortAt(int port, int baud, ReceiveBuffer& buffer) override;

 private:
  std::array<MemoryLine, 2> lines_;
};

// A peer made of a function, for small scripted far ends.
class FunctionPeer : public SerialPeer {
 public:
  explicit FunctionPeer(std::function<void(std::uint8_t, double, MemoryLine&)> f)
      : f_(std::move(f)) {}
  void hear(std::uint8_t byte, double time, MemoryLine& line) override { f_(byte, time, line); }

 private:
  std::function<void(std::uint8_t, double, MemoryLine&)> f_;
};

}  // namespace orvex
