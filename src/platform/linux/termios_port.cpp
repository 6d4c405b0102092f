#include "platform/linux/termios_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/error.h"

namespace orvex {

namespace {

double monotonicNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

speed_t speedCode(int baud) {
  switch (baud) {
    case 50: return B50;
    case 75: return B75;
    case 110: return B110;
    case 134: return B134;
    case 150: return B150;
    case 200: return B200;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 1800: return B1800;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    default: return B0;
  }
}

// What the operator should see of a device file: where a COM link leads, if it leads anywhere.
std::string describe(const std::string& path) {
  if (char* real = realpath(path.c_str(), nullptr)) {
    std::string out(real);
    std::free(real);
    return out;
  }
  char target[PATH_MAX];
  ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
  if (n > 0) return std::string(target, static_cast<std::size_t>(n));
  return path;
}

}  // namespace

bool ModemLines::set(int fd, bool raised) {
  int bits = TIOCM_DTR | TIOCM_RTS;
  return ioctl(fd, raised ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

// ---- marked input

void MarkedInput::feed(std::string_view bytes, ReceiveBuffer& buffer) {
  std::string plain;
  auto put = [&](char c, bool fault) {
    if (fault || faultNext_) {
      if (!plain.empty()) buffer.arrive(plain);
      plain.clear();
      buffer.arriveWithFault(c);
      faultNext_ = false;
    } else {
      plain.push_back(c);
    }
  };
  for (char c : bytes) {
    switch (state_) {
      case State::Plain:
        if (c == '\377') {
          state_ = State::Mark;
        } else {
          put(c, false);
        }
        break;
      case State::Mark:
        if (c == '\377') {
          put(c, false);
          state_ = State::Plain;
        } else if (c == '\0') {
          state_ = State::MarkZero;
        } else {
          // Not a mark the driver makes; keep both bytes rather than lose one.
          put('\377', false);
          put(c, false);
          state_ = State::Plain;
        }
        break;
      case State::MarkZero:
        put(c, true);  // 0 here is a break, anything else a byte with a framing or parity error
        state_ = State::Plain;
        break;
    }
  }
  if (!plain.empty()) buffer.arrive(plain);
}

// ---- device

TermiosDevice::TermiosDevice(std::string portName, const std::string& path,
                             const SerialOptions& line, ReceiveBuffer& buffer,
                             ModemLines& modemLines)
    : portName_(std::move(portName)), baud_(line.baud), buffer_(buffer), modemLines_(modemLines) {
  auto unavailable = [&](const std::string& why) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    return PlatformError(errnum::DeviceUnavailable, portName_ + " (" + why + ")");
  };
  speed_t speed = speedCode(line.baud);
  if (speed == B0) throw unavailable(std::to_string(line.baud) + " baud is not supported");

  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    int err = errno;
    std::string what = describe(path);
    if (err == EBUSY) throw unavailable(what + " is in use by another program");
    if (err == ENOENT || err == ENXIO || err == ENODEV) throw unavailable(what + " is not there");
    throw unavailable(what + ": " + std::strerror(err));
  }
  // TIOCEXCL keeps out other programs that do not run as root; flock also catches those that do
  // and a second open from this program.
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    std::string what = describe(path);
    if (err == EWOULDBLOCK) throw unavailable(what + " is in use by another program");
    throw unavailable(what + ": " + std::strerror(err));
  }
  termios t{};
  if (tcgetattr(fd_, &t) != 0) throw unavailable(describe(path) + " is not a serial port");
  ioctl(fd_, TIOCEXCL);

  cfmakeraw(&t);
  // Faulty bytes and breaks arrive marked (see MarkedInput); no software flow control.
  t.c_iflag &= ~(IXOFF | IXANY | IGNPAR | IGNBRK | BRKINT | ISTRIP | IMAXBEL);
  t.c_iflag |= INPCK | PARMRK;
  tcflag_t size = line.dataBits == 5   ? CS5
                  : line.dataBits == 6 ? CS6
                  : line.dataBits == 7 ? CS7
                                       : CS8;
  tcflag_t parity = 0;
  switch (line.parity) {
    case 'E': parity = PARENB; break;
    case 'O': parity = PARENB | PARODD; break;
    case 'M': parity = PARENB | PARODD | CMSPAR; break;
    case 'S': parity = PARENB | CMSPAR; break;
    default: break;
  }
  // No handshake line is watched: CLOCAL ignores carrier detect, no CRTSCTS.
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD | size | parity | (line.stopBits == 2 ? CSTOPB : 0);
  // VMIN 1 makes a read with nothing there fail with EAGAIN, so 0 from read() means end of line.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  if (tcsetattr(fd_, TCSANOW, &t) != 0) {
    int err = errno;
    throw unavailable(describe(path) + ": " + std::strerror(err));
  }
  // Bytes received before the open are not the program's. Output is left alone: on a pty that
  // flush would discard what the far end has not read of the last session yet.
  tcflush(fd_, TCIFLUSH);

  serial_icounter_struct counts{};
  if (ioctl(fd_, TIOCGICOUNT, &counts) == 0) {
    overruns_ = counts.overrun + counts.buf_overrun;
  } else {
    countsOverruns_ = false;  // ptys and some USB adapters keep no counters
  }
  modemLines_.set(fd_, true);  // fails on a pty, which has no modem lines
}

TermiosDevice::~TermiosDevice() {
  if (fd_ < 0) return;
  modemLines_.set(fd_, false);
  tcflush(fd_, TCIOFLUSH);
  release();
}

short TermiosDevice::pollEvents() const {
  return static_cast<short>(POLLIN | (outbound_.empty() ? 0 : POLLOUT));
}

void TermiosDevice::service(short revents) {
  if (fd_ < 0) return;
  if (revents & (POLLIN | POLLHUP | POLLERR)) pump();
  if (fd_ >= 0 && (revents & (POLLHUP | POLLERR | POLLNVAL))) lose();
  if (fd_ >= 0 && (revents & POLLOUT)) flushOutbound();
}

void TermiosDevice::write(std::string_view bytes) {
  if (lost_) throw PlatformError(errnum::DeviceIoError, portName_);
  outbound_.append(bytes);
  flushOutbound();
  if (lost_) throw PlatformError(errnum::DeviceIoError, portName_);
}

void TermiosDevice::flushOutbound() {
  while (fd_ >= 0 && !outbound_.empty()) {
    ssize_t n = ::write(fd_, outbound_.data(), outbound_.size());
    if (n > 0) {
      outbound_.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      return;  // the rest goes when poll reports room
    } else {
      lose();
    }
  }
}

void TermiosDevice::checkOverruns() {
  if (!countsOverruns_) return;
  serial_icounter_struct counts{};
  if (ioctl(fd_, TIOCGICOUNT, &counts) != 0) {
    countsOverruns_ = false;
    return;
  }
  int total = counts.overrun + counts.buf_overrun;
  if (total != overruns_) input_.faultNext();
  overruns_ = total;
}

void TermiosDevice::pump() {
  char chunk[512];
  while (fd_ >= 0) {
    ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) {
      checkOverruns();
      input_.feed(std::string_view(chunk, static_cast<std::size_t>(n)), buffer_);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      return;
    } else {
      lose();  // 0 (hung up) or EIO: the adapter has gone
    }
  }
}

void TermiosDevice::lose() {
  lost_ = true;
  buffer_.lineLost();
  outbound_.clear();
  release();
}

void TermiosDevice::release() {
  ioctl(fd_, TIOCNXCL);  // else a pty kept open elsewhere stays closed to other users
  ::close(fd_);          // drops the flock too
  fd_ = -1;
}

void TermiosDevice::close() {
  if (fd_ < 0) return;
  int pending = 0;
  if (ioctl(fd_, TIOCOUTQ, &pending) != 0) pending = 0;
  // Ten bits a byte on the line, and a second to spare.
  double bytesPerSecond = std::max(baud_ / 10.0, 1.0);
  double deadline = monotonicNow() + (outbound_.size() + pending) / bytesPerSecond + 1.0;

  while (fd_ >= 0 && !outbound_.empty()) {
    double left = deadline - monotonicNow();
    if (left <= 0) break;
    pollfd p{fd_, POLLOUT, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left * 1000) + 1);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) lose();
    if (ready > 0) flushOutbound();
  }
  // The kernel's own queue: wait for it to empty rather than block in tcdrain() without a bound.
  while (fd_ >= 0) {
    int queued = 0;
    if (ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued == 0) break;
    double left = deadline - monotonicNow();
    if (left <= 0) break;
    timespec pause{0, static_cast<long>(std::min(left, 0.01) * 1e9)};
    nanosleep(&pause, nullptr);
  }
  if (fd_ < 0) return;
  modemLines_.set(fd_, false);
  // Unread input is dropped. Output is dropped only if still stuck after the bound, as it would
  // hold up close(): on a pty the flush would also discard what the far end has not read yet.
  int stuck = 0;
  bool outputStuck = ioctl(fd_, TIOCOUTQ, &stuck) == 0 && stuck > 0;
  tcflush(fd_, outputStuck ? TCIOFLUSH : TCIFLUSH);
  outbound_.clear();
  release();
}

// ---- table

TermiosPortTable::TermiosPortTable(TermiosPortConfig config) : config_(std::move(config)) {}

std::string TermiosPortTable::devicePath(int port) const {
  std::string name = "COM" + std::to_string(port);
  if (port != 1 && port != 2) throw PlatformError(errnum::DeviceUnavailable, name);
  std::string local = config_.folder + "/" + name;
  struct stat st {};
  // lstat: a link to an adapter that is unplugged still names the port the operator chose.
  if (lstat(local.c_str(), &st) == 0) return local;
  const std::string& fallback = port == 1 ? config_.fallback1 : config_.fallback2;
  if (!fallback.empty() && stat(fallback.c_str(), &st) == 0) return fallback;
  throw PlatformError(errnum::DeviceUnavailable, name);
}

std::unique_ptr<SerialDevice> TermiosPortTable::openPort(int port, ReceiveBuffer& buffer) {
  std::string path = devicePath(port);
  ModemLines& lines = config_.modemLines ? *config_.modemLines : realLines_;
  return std::make_unique<TermiosDevice>("COM" + std::to_string(port), path, config_.line, buffer,
                                         lines);
}

}  // namespace orvex
