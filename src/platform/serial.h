#pragma once
// The program's serial channel (channel 1) on port 1 or 2, with a receive event per port.
// The buffering, the error rules and the event rules live here once; a SerialDevice backend
// (termios on Linux, an in-memory line in tests) only moves bytes.

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/poll_point.h"

namespace orvex {

// Bytes received and not yet read, from the moment the port was opened.
class ReceiveBuffer {
 public:
  explicit ReceiveBuffer(std::size_t capacity = 4096) : capacity_(capacity) {}

  void arrive(std::string_view bytes);
  void arriveWithFault(char byte);  // framing error, overrun or break on this byte
  void lineLost() { lost_ = true; }
  // Every byte that arrives is traced here as well.
  void traceTo(Trace* trace) { trace_ = trace; }
  // Arrivals are timed on this clock.
  void timeBy(Clock* clock) { clock_ = clock; }
  bool lost() const { return lost_; }  // the device went away
  // When the last byte arrived (monotonic seconds; 0 before any byte).
  double lastArrival() const { return lastArrival_; }

  int waiting() const { return static_cast<int>(bytes_.size()); }
  // Removes up to n bytes. Raises 69 once after an overflow, 57 at a byte with a line fault.
  std::string take(int n);
  // True once for every batch of new bytes since the last look.
  bool takeArrivalFlag();
  void clearArrivalFlag() { arrived_ = false; }
  void clear();

 private:
  struct Byte {
    char value;
    bool fault;
  };
  std::size_t capacity_;
  std::deque<Byte> bytes_;
  bool overflowed_ = false;
  bool arrived_ = false;
  bool lost_ = false;
  double lastArrival_ = 0;
  Trace* trace_ = nullptr;
  Clock* clock_ = nullptr;
};

// One opened port. service() (at the poll point) and pump() move arrived bytes into the buffer.
class SerialDevice : public WakeSource {
 public:
  // Queue bytes to send, in order; returns at once. Raises 57 if the device is gone.
  virtual void write(std::string_view bytes) = 0;
  // Move whatever has arrived into the receive buffer now, without waiting.
  virtual void pump() = 0;
  // Let written bytes go out (bounded wait), lower DTR and RTS, release the device.
  virtual void close() = 0;
  // When the bytes written so far will have left the line, for a device whose close cannot
  // wait by itself (monotonic seconds; 0 when close() does its own waiting).
  virtual double writtenBytesGoneAt() const { return 0; }
  // What the port was opened on, for the trace ("./COM1 (/dev/ttyUSB0)"); "" when nothing to say.
  virtual std::string deviceName() const { return {}; }
};

// Resolves a port number to a device and opens it (raises 68 when there is none).
class SerialPortTable {
 public:
  virtual ~SerialPortTable() = default;
  virtual std::unique_ptr<SerialDevice> openPort(int port, ReceiveBuffer& buffer) = 0;
  // The same at the line rate of the device text; a table that has one rate of its own opens
  // at that.
  virtual std::unique_ptr<SerialDevice> openPortAt(int port, int baud, ReceiveBuffer& buffer) {
    (void)baud;
    return openPort(port, buffer);
  }
  // The device port `port` stands for, as a report names it; "" when the table has none to name.
  virtual std::string deviceName(int) const { return {}; }
};

// A byte's time on the program's line: 1200 baud, start bit, eight data bits, stop bit.
inline constexpr double kLineByteSeconds = 10.0 / 1200.0;

struct SerialOptions {
  int port = 0;  // 1 or 2 in the table; other digits raise 68 at open
  int baud = 1200;
  char parity = 'N';
  int dataBits = 8;
  int stopBits = 1;
};

// Parse "COMn:1200,N,8,1,CS,DS". Raises 64 when the text cannot be read.
SerialOptions parseDeviceText(std::string_view deviceText);

class SerialChannel {
 public:
  SerialChannel(SerialPortTable& ports, PollPoint& pollPoint);
  ~SerialChannel();

  // Raises 64 (option text), 68 (no such port), 55 (channel already open).
  void open(std::string_view deviceText, int recordLength = 128);
  void close();  // nothing when closed
  bool isOpen() const { return device_ != nullptr; }
  int port() const { return port_; }          // 0 when closed
  int openings() const { return openings_; }  // how many times the channel has been opened

  // Queues the bytes; when the transmit queue has no room for them it first waits until the line
  // has taken enough (receive events held), so at most kTransmitBuffer bytes ever wait.
  void write(std::string_view bytes);
  static constexpr int kTransmitBuffer = 512;
  // The line time of what is written and has not gone out yet, in seconds (0 when closed).
  double queuedSeconds();
  int bytesWaiting();
  // When the last byte arrived on the open port (monotonic seconds).
  double lastArrival() const { return buffer_.lastArrival(); }
  // Read n bytes, waiting until they have arrived (receive events are held meanwhile).
  std::string read(int n);

  // Receive events of port 1 or 2; any other number raises 5.
  void setReceiveHandler(int port, std::function<void()> handler);
  void receiveOn(int port);
  void receiveOff(int port);
  bool receiveIsOn(int port) const;

  // Run the handler of a due receive event, one at a time; true when one ran.
  bool serveEvents();
  // Called like a handler when bytes arrive on the open port while its event is off or has no
  // handler; true when it did something. The program listens there for what the radio
  // announces by itself.
  void setUnclaimedReader(std::function<bool()> reader) { unclaimed_ = std::move(reader); }

 private:
  struct Event {
    std::function<void()> handler;
    bool on = false;
  };
  int checkedPort(int port) const;
  SerialDevice& liveDevice();

  SerialPortTable& ports_;
  PollPoint& pollPoint_;
  ReceiveBuffer buffer_;
  std::unique_ptr<SerialDevice> device_;
  int port_ = 0;
  int openings_ = 0;
  std::array<Event, 3> events_{};
  bool inHandler_ = false;
  std::function<bool()> unclaimed_;
};

}  // namespace orvex
