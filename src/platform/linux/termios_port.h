#pragma once
// The serial ports on Linux: termios devices in raw mode, reached as ./COM1 and ./COM2 (a symlink
// to /dev/ttyUSB0, a pty, ...) or else the PC's own /dev/ttyS0 and /dev/ttyS1.

#include <string>
#include <string_view>

#include "platform/serial.h"

namespace orvex {

// Raising and lowering DTR and RTS; apart from the device so a test can see the calls made, since
// a pseudo-terminal has no modem lines to look at.
class ModemLines {
 public:
  virtual ~ModemLines() = default;
  // Returns false when the driver has no modem lines (a pty); the caller goes on regardless.
  virtual bool set(int fd, bool raised);
};

// Turns the PARMRK-marked input stream back into bytes: "\377\377" is a real 0xFF, "\377\0x" is
// x received with a framing or parity error, "\377\0\0" a break. Marks may straddle two reads.
class MarkedInput {
 public:
  void feed(std::string_view bytes, ReceiveBuffer& buffer);
  // The next byte to arrive carries a fault (an overrun was counted before it).
  void faultNext() { faultNext_ = true; }

 private:
  enum class State { Plain, Mark, MarkZero };
  State state_ = State::Plain;
  bool faultNext_ = false;
};

// One open port. The descriptor is non-blocking; bytes the kernel does not take at once wait in
// an outbound queue that service() empties when the poll point reports room.
class TermiosDevice : public SerialDevice {
 public:
  // `portName` ("COM1") names the port in errors; `path` is what gets opened. Raises 68.
  TermiosDevice(std::string portName, const std::string& path, const SerialOptions& line,
                ReceiveBuffer& buffer, ModemLines& modemLines);
  ~TermiosDevice() override;  // releases the port at once, without waiting for output
  TermiosDevice(const TermiosDevice&) = delete;
  TermiosDevice& operator=(const TermiosDevice&) = delete;

  int descriptor() const override { return fd_; }
  short pollEvents() const override;
  void service(short revents) override;

  void write(std::string_view bytes) override;
  void pump() override;
  void close() override;

  std::size_t queuedBytes() const { return outbound_.size(); }

 private:
  void flushOutbound();
  void checkOverruns();
  void lose();
  void release();

  std::string portName_;
  int fd_ = -1;
  int baud_;
  ReceiveBuffer& buffer_;
  ModemLines& modemLines_;
  MarkedInput input_;
  std::string outbound_;
  bool lost_ = false;
  bool countsOverruns_ = true;  // until the driver says it keeps no counters
  int overruns_ = 0;
};

struct TermiosPortConfig {
  std::string folder = ".";  // where COM1 and COM2 are looked for
  std::string fallback1 = "/dev/ttyS0";
  std::string fallback2 = "/dev/ttyS1";
  SerialOptions line;                // speed and framing; the channel always asks for 1200,N,8,1
  ModemLines* modemLines = nullptr;  // nullptr: the real ioctls
};

class TermiosPortTable : public SerialPortTable {
 public:
  explicit TermiosPortTable(TermiosPortConfig config = {});

  std::unique_ptr<SerialDevice> openPort(int port, ReceiveBuffer& buffer) override;
  // The device file port 1 or 2 would open; raises 68 when there is none.
  std::string devicePath(int port) const;

 private:
  TermiosPortConfig config_;
  ModemLines realLines_;
};

}  // namespace orvex
