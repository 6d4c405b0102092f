#pragma once
// The serial ports on Linux: termios devices in raw mode, reached as ./COM1 and ./COM2 (a symlink
// to /dev/ttyUSB0, a pty, ...) or else the PC's own /dev/ttyS0 and /dev/ttyS1 when a UART is
// behind them.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/serial.h"

struct termios;

namespace orvex {

// Whether the serial driver knows a UART at `path` (TIOCGSERIAL gives a port type). A pty, a plain
// file, a missing device and the /dev/ttyS0 of a machine with no port behind it (PORT_UNKNOWN)
// have none.
bool uartPresent(const std::string& path);

// Raising and lowering DTR and RTS; apart from the device so a test can see the calls made, since
// a pseudo-terminal has no modem lines to look at.
class ModemLines {
 public:
  virtual ~ModemLines() = default;
  // Returns false when the driver has no modem lines (a pty); the caller goes on regardless.
  virtual bool set(int fd, bool raised);
};

// Reading and changing a tty's line settings (tcgetattr, tcsetattr at once); apart from the device
// so a test can stand in for a driver that keeps a speed or a framing of its own (a
// pseudo-terminal takes any speed, and only forces eight bits with no parity).
class LineSettings {
 public:
  virtual ~LineSettings() = default;
  virtual bool read(int fd, termios& settings);
  virtual bool apply(int fd, const termios& settings);
};

// Who may use a device file, as far as it matters to a user the open refused.
struct DeviceAccess {
  std::string group;            // the group owning the device; "" when unknown
  bool groupMayUse = false;     // that group may read and write it, and it is not root's
  bool userInGroup = false;     // the group database counts this user in it
  bool sessionInGroup = false;  // this process has the group already
};

// The owner and the group of the device `path` leads to, and this user's place in that group.
DeviceAccess deviceAccess(const std::string& path);

// The line for an operator refused `device` ("/dev/ttyUSB0"): the cause and the way past it,
// joining the device's group and logging in again, or only logging in again when the user joined
// it after this session began; "" when no group would help. At most 79 columns.
std::string accessAdvice(const std::string& device, const DeviceAccess& access);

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
// an outbound queue that service() empties when the poll point reports room. The settings the
// port had before the open are kept and put back when it is let go, by close(), by the
// destructor, or by the crash path (an emergency clean-up).
class TermiosDevice : public SerialDevice {
 public:
  // `portName` ("COM1") names the port in errors; `path` is what gets opened; `clock` is the
  // poll point's, for writtenBytesGoneAt(). Raises 68, also when the device does not keep the
  // speed or the framing of `line`.
  TermiosDevice(std::string portName, const std::string& path, const SerialOptions& line,
                ReceiveBuffer& buffer, ModemLines& modemLines, LineSettings& settings,
                Clock& clock);
  ~TermiosDevice() override;  // lets the port go at once, dropping output not yet sent
  TermiosDevice(const TermiosDevice&) = delete;
  TermiosDevice& operator=(const TermiosDevice&) = delete;

  int descriptor() const override { return fd_; }
  short pollEvents() const override;
  void service(short revents) override;

  void write(std::string_view bytes) override;
  void pump() override;
  // Does not wait: the channel waits at the poll point until writtenBytesGoneAt() first. Lowers
  // DTR and RTS, drops unread input (and output still stuck), puts the port's settings back.
  void close() override;
  // Now plus the line time of the outbound queue, the kernel's queue and a busy transmitter.
  double writtenBytesGoneAt() const override;
  std::string deviceName() const override { return deviceName_; }

  std::size_t queuedBytes() const { return outbound_.size(); }

 private:
  // The steps of the open; each raises 68 with the port left as it was found.
  void openAndLock(const std::string& path, const std::string& where);
  void setRaw(const SerialOptions& line, const std::string& where);
  void noteDriver();
  [[noreturn]] void giveUp(std::string subject, std::string advice = {});

  void flushOutbound();
  void checkOverruns();
  void lose();
  void letGo(bool dropOutput);
  void release();
  static void emergencyLetGo(void* device);

  std::string portName_;
  std::string deviceName_;
  int fd_ = -1;
  int baud_;
  int bitsPerByte_;  // start, data, parity and stop bits
  ReceiveBuffer& buffer_;
  ModemLines& modemLines_;
  LineSettings& settings_;
  Clock& clock_;
  std::unique_ptr<termios> saved_;  // the port's settings before the open
  int fifoBytes_ = 0;               // the UART's transmit FIFO; 0 when the driver tells none
  int cleanupSlot_ = -1;
  bool barred_ = false;  // this open set TIOCEXCL
  MarkedInput input_;
  std::string outbound_;
  double lineFreeAt_ = 0;  // when the last written byte is through the line at its speed
  bool lost_ = false;
  bool countsOverruns_ = true;  // until the driver says it keeps no counters
  int overruns_ = 0;
};

struct TermiosPortConfig {
  std::string folder = ".";  // where COM1 and COM2 are looked for
  std::string fallback1 = "/dev/ttyS0";
  std::string fallback2 = "/dev/ttyS1";
  SerialOptions line;  // speed and framing: 1200,N,8,1 for the program, others for the link check
  // A device named outright for port 1 (a path given on a command line), taken in place of
  // folder/COM1 and the fallback; "" for none.
  std::string device1;
  ModemLines* modemLines = nullptr;      // nullptr: the real ioctls
  LineSettings* lineSettings = nullptr;  // nullptr: the real termios calls
  // Whether a fallback has a UART behind it; empty: uartPresent().
  std::function<bool(const std::string&)> hasUart;
};

class TermiosPortTable : public SerialPortTable {
 public:
  // Notes which of COM1 and COM2 the folder holds at the start.
  explicit TermiosPortTable(Clock& clock, TermiosPortConfig config = {});

  std::unique_ptr<SerialDevice> openPort(int port, ReceiveBuffer& buffer) override;
  std::unique_ptr<SerialDevice> openPortAt(int port, int baud, ReceiveBuffer& buffer) override;
  // The device file port 1 or 2 opens, looked up afresh: folder/COMn when there is such an entry
  // (a dangling link too, so an unplugged adapter is reported rather than replaced); else the
  // fallback, only if the folder had no COMn at the start and a UART is behind it; else error 68
  // naming folder/COMn.
  std::string devicePath(int port) const;
  // That file, and where it leads when it is a link ("./COM1 (/dev/ttyUSB0)"); "" for none.
  std::string deviceName(int port) const override;

 private:
  std::string localPath(int port) const;

  Clock& clock_;
  TermiosPortConfig config_;
  ModemLines realLines_;
  LineSettings realSettings_;
  std::array<bool, 3> localAtStart_{};  // by port number
};

}  // namespace orvex
