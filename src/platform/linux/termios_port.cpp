#include "platform/linux/termios_port.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <pwd.h>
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
#include <fstream>
#include <vector>

#include "platform/error.h"
#include "platform/linux/process_signals.h"

namespace orvex {

namespace {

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

// The port type the kernel's table gives the tty at `path` (PORT_UNKNOWN is 0); -1 when it cannot
// be read.
int sysfsPortType(const std::string& path) {
  std::string device = describe(path);
  std::string name = device.substr(device.rfind('/') + 1);
  std::ifstream file("/sys/class/tty/" + name + "/type");
  int type = -1;
  if (!(file >> type)) return -1;
  return type;
}

}  // namespace

bool uartPresent(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // In use: there is a port. Not ours to open: the kernel's table still says what is behind it,
    // and if that cannot be read either, the open of the port will tell the operator why.
    if (errno == EBUSY) return true;
    if (errno == EACCES || errno == EPERM) return sysfsPortType(path) != PORT_UNKNOWN;
    return false;  // not there, or no hardware (ENXIO, EIO)
  }
  serial_struct info{};
  bool uart = ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
  ::close(fd);
  return uart;
}

DeviceAccess deviceAccess(const std::string& path) {
  DeviceAccess access;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return access;
  const group* owner = getgrgid(st.st_gid);
  if (!owner) return access;
  access.group = owner->gr_name;
  access.groupMayUse = st.st_gid != 0 && (st.st_mode & S_IRGRP) && (st.st_mode & S_IWGRP);
  if (const passwd* user = getpwuid(geteuid())) {
    access.userInGroup = user->pw_gid == st.st_gid;
    for (char** member = owner->gr_mem; !access.userInGroup && *member; ++member)
      access.userInGroup = std::strcmp(*member, user->pw_name) == 0;
  }
  int count = getgroups(0, nullptr);
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
  count = getgroups(static_cast<int>(groups.size()), groups.data());
  groups.resize(static_cast<std::size_t>(std::max(count, 0)));
  access.sessionInGroup =
      getegid() == st.st_gid || std::find(groups.begin(), groups.end(), st.st_gid) != groups.end();
  return access;
}

std::string accessAdvice(const std::string& device, const DeviceAccess& access) {
  if (access.group.empty() || !access.groupMayUse || access.sessionInGroup) return {};
  const std::string fix = access.userInGroup
                              ? "; log in again to be in group " + access.group
                              : "; sudo adduser $USER " + access.group + ", then log in again";
  // A long device name gives way at its start, so the cause and the fix stand whole.
  std::string cause = device + ": Permission denied";
  constexpr std::size_t kWidth = 79;
  if (cause.size() + fix.size() > kWidth) {
    const std::size_t keep = kWidth - fix.size() - 3;
    cause = "..." + cause.substr(cause.size() - std::min(keep, cause.size()));
  }
  return cause + fix;
}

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

bool LineSettings::read(int fd, termios& settings) { return tcgetattr(fd, &settings) == 0; }

bool LineSettings::apply(int fd, const termios& settings) {
  return tcsetattr(fd, TCSANOW, &settings) == 0;
}

namespace {

// The bits of c_cflag that make the framing: data bits, parity, stop bits.
constexpr tcflag_t kFraming = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;

// `base` in raw mode at the speed and framing of `line`.
termios rawSettings(termios t, const SerialOptions& line, speed_t speed) {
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
  t.c_cflag &= ~(kFraming | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD | size | parity | (line.stopBits == 2 ? CSTOPB : 0);
  // VMIN 1 makes a read with nothing there fail with EAGAIN, so 0 from read() means end of line.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  return t;
}

// Whether the driver kept the speed and framing asked for. tcsetattr() succeeds when any one
// change took, so only reading the settings back tells. An input speed of 0 is the output's.
bool tookLine(const termios& taken, const termios& wanted) {
  const speed_t in = cfgetispeed(&taken);
  return cfgetospeed(&taken) == cfgetospeed(&wanted) && (in == cfgetispeed(&wanted) || in == B0) &&
         (taken.c_cflag & kFraming) == (wanted.c_cflag & kFraming);
}

// "1200 baud 8N1".
std::string lineText(const SerialOptions& line) {
  return std::to_string(line.baud) + " baud " + std::to_string(line.dataBits) + line.parity +
         std::to_string(line.stopBits);
}

}  // namespace

TermiosDevice::TermiosDevice(std::string portName, const std::string& path,
                             const SerialOptions& line, ReceiveBuffer& buffer,
                             ModemLines& modemLines, LineSettings& settings, Clock& clock)
    : portName_(std::move(portName)),
      baud_(line.baud),
      bitsPerByte_(1 + line.dataBits + (line.parity == 'N' ? 0 : 1) + line.stopBits),
      buffer_(buffer),
      modemLines_(modemLines),
      settings_(settings),
      clock_(clock),
      saved_(std::make_unique<termios>()) {
  if (speedCode(line.baud) == B0)
    giveUp(portName_ + " (" + std::to_string(line.baud) + " baud is not supported)");
  deviceName_ = path;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    if (path != real) deviceName_ += std::string(" (") + real + ")";
    std::free(real);
  }
  const std::string where = describe(path);
  openAndLock(path, where);
  setRaw(line, where);
  noteDriver();
}

void TermiosDevice::giveUp(std::string subject, std::string advice) {
  if (fd_ >= 0) {
    if (barred_) ioctl(fd_, TIOCNXCL);  // only a bar of this open's own; another's stays
    ::close(fd_);
  }
  fd_ = -1;
  throw PlatformError(errnum::DeviceUnavailable, std::move(subject), std::move(advice));
}

void TermiosDevice::openAndLock(const std::string& path, const std::string& where) {
  const std::string inUse = portName_ + " (" + where + " is in use by another program)";
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) {
    int err = errno;
    if (err == EBUSY) giveUp(inUse);
    if (err == ENOENT || err == ENXIO || err == ENODEV)
      giveUp(portName_ + " (" + where + " is not there)");
    std::string advice;
    if (err == EACCES || err == EPERM) advice = accessAdvice(where, deviceAccess(path));
    giveUp(portName_ + " (" + where + ": " + std::strerror(err) + ")", std::move(advice));
  }
  // TIOCEXCL keeps out other programs that do not run as root; flock also catches those that do
  // and a second open from this program, and the flag is looked at for a root run.
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    if (err == EWOULDBLOCK) giveUp(inUse);
    giveUp(portName_ + " (" + where + ": " + std::strerror(err) + ")");
  }
  if (!settings_.read(fd_, *saved_)) giveUp(portName_ + " (" + where + " is not a serial port)");
  // Root opens a port past another program's TIOCEXCL; the flag still says it is taken.
  int exclusive = 0;
  if (ioctl(fd_, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) giveUp(inUse);
  barred_ = ioctl(fd_, TIOCEXCL) == 0;
}

void TermiosDevice::setRaw(const SerialOptions& line, const std::string& where) {
  const termios wanted = rawSettings(*saved_, line, speedCode(line.baud));
  if (!settings_.apply(fd_, wanted)) {
    int err = errno;
    settings_.apply(fd_, *saved_);
    giveUp(portName_ + " (" + where + ": " + std::strerror(err) + ")");
  }
  termios taken{};
  if (!settings_.read(fd_, taken) || !tookLine(taken, wanted)) {
    // Whatever part of the settings the driver did take is not left on the port.
    settings_.apply(fd_, *saved_);
    giveUp(portName_ + " (" + where + ") did not take " + lineText(line));
  }
  // Bytes received before the open are not the program's. Output is left alone: on a pty that
  // flush would discard what the far end has not read of the last session yet.
  tcflush(fd_, TCIFLUSH);
}

void TermiosDevice::noteDriver() {
  serial_icounter_struct counts{};
  if (ioctl(fd_, TIOCGICOUNT, &counts) == 0) {
    overruns_ = counts.overrun + counts.buf_overrun;
  } else {
    countsOverruns_ = false;  // ptys and some USB adapters keep no counters
  }
  serial_struct info{};
  if (ioctl(fd_, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN)
    fifoBytes_ = std::max(info.xmit_fifo_size, 1);
  modemLines_.set(fd_, true);  // fails on a pty, which has no modem lines
  cleanupSlot_ = addEmergencyCleanup(emergencyLetGo, this);
}

TermiosDevice::~TermiosDevice() {
  if (fd_ >= 0) letGo(true);
}

short TermiosDevice::pollEvents() const {
  return static_cast<short>(readiness::Readable | (outbound_.empty() ? 0 : readiness::Writable));
}

void TermiosDevice::service(short revents) {
  using namespace readiness;
  if (fd_ < 0) return;
  if (revents & (Readable | HungUp | Failed)) pump();
  if (fd_ >= 0 && (revents & (HungUp | Failed | Invalid))) lose();
  if (fd_ >= 0 && (revents & Writable)) flushOutbound();
}

void TermiosDevice::write(std::string_view bytes) {
  if (lost_) throw PlatformError(errnum::DeviceIoError, portName_);
  // The bytes cannot leave faster than the line's speed, however fast the driver takes them (a
  // USB adapter or a pseudo-terminal takes them at once).
  lineFreeAt_ = std::max(clock_.now(), lineFreeAt_) +
                static_cast<double>(bytes.size()) * bitsPerByte_ / std::max(baud_, 1);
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
      throwIfTerminationRequested();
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
      throwIfTerminationRequested();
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
  removeEmergencyCleanup(cleanupSlot_);
  cleanupSlot_ = -1;
  ioctl(fd_, TIOCNXCL);  // else a pty kept open elsewhere stays closed to other users
  ::close(fd_);          // drops the flock too
  fd_ = -1;
}

void TermiosDevice::letGo(bool dropOutput) {
  modemLines_.set(fd_, false);
  outbound_.clear();
  // Unread input is dropped. Output is dropped only when asked or when it is stuck: on a UART the
  // kernel's close would wait for it, but on a pty the flush would also throw away what the far
  // end has not read yet.
  int queued = 0;
  if (!dropOutput) dropOutput = ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0;
  tcflush(fd_, dropOutput ? TCIOFLUSH : TCIFLUSH);
  settings_.apply(fd_, *saved_);
  release();
}

void TermiosDevice::close() {
  // The channel has waited for the written bytes; whatever is left now is not going to go. No
  // tcdrain() here: it waits without a bound, and a UART in raw mode with no flow control has
  // sent its queue by the time the wait at the poll point is over.
  if (fd_ >= 0) letGo(false);
}

double TermiosDevice::writtenBytesGoneAt() const {
  if (fd_ < 0) return 0;
  int inKernel = 0;
  if (ioctl(fd_, TIOCOUTQ, &inKernel) != 0 || inKernel < 0) inKernel = 0;
  // The kernel does not count what sits in the UART's own FIFO; allow for it while it sends.
  int inUart = 0;
  unsigned int status = 0;
  if (fifoBytes_ > 0 &&
      (inKernel > 0 || (ioctl(fd_, TIOCSERGETLSR, &status) == 0 && !(status & TIOCSER_TEMT))))
    inUart = fifoBytes_;
  const double bits = static_cast<double>(outbound_.size() + inKernel + inUart) * bitsPerByte_;
  return std::max(lineFreeAt_, clock_.now() + bits / std::max(baud_, 1));
}

// On the crash path: async-signal-safe calls only, and the descriptor is left to the exit.
void TermiosDevice::emergencyLetGo(void* context) {
  auto* device = static_cast<TermiosDevice*>(context);
  const int fd = device->fd_;
  if (fd < 0) return;
  int lines = TIOCM_DTR | TIOCM_RTS;
  ioctl(fd, TIOCMBIC, &lines);
  tcflush(fd, TCIOFLUSH);  // else the exit's close would wait for the output
  tcsetattr(fd, TCSANOW, device->saved_.get());
  ioctl(fd, TIOCNXCL);
}

// ---- table

TermiosPortTable::TermiosPortTable(Clock& clock, TermiosPortConfig config)
    : clock_(clock), config_(std::move(config)) {
  // Whether the operator linked a port in the folder is noted once, at the start: a link that
  // goes away later is an absent port, never a reason to take the machine's own.
  for (int port : {1, 2}) {
    struct stat st {};
    localAtStart_[port] = lstat(localPath(port).c_str(), &st) == 0;
  }
}

std::string TermiosPortTable::localPath(int port) const {
  return config_.folder + "/COM" + std::to_string(port);
}

std::string TermiosPortTable::devicePath(int port) const {
  std::string name = "COM" + std::to_string(port);
  if (port != 1 && port != 2) throw PlatformError(errnum::DeviceUnavailable, name);
  if (port == 1 && !config_.device1.empty()) return config_.device1;
  // lstat: a link to an adapter that is unplugged still names the port the operator chose.
  std::string local = localPath(port);
  struct stat st {};
  if (lstat(local.c_str(), &st) == 0) return local;
  const std::string& fallback = port == 1 ? config_.fallback1 : config_.fallback2;
  if (!localAtStart_[port] && !fallback.empty() &&
      (config_.hasUart ? config_.hasUart(fallback) : uartPresent(fallback)))
    return fallback;
  throw PlatformError(errnum::DeviceUnavailable, name + " (" + local + " is not there)");
}

std::string TermiosPortTable::deviceName(int port) const {
  std::string path;
  try {
    path = devicePath(port);
  } catch (const PlatformError&) {
    return {};
  }
  const std::string leadsTo = describe(path);
  return leadsTo == path ? path : path + " (" + leadsTo + ")";
}

std::unique_ptr<SerialDevice> TermiosPortTable::openPort(int port, ReceiveBuffer& buffer) {
  return openPortAt(port, config_.line.baud, buffer);
}

std::unique_ptr<SerialDevice> TermiosPortTable::openPortAt(int port, int baud,
                                                           ReceiveBuffer& buffer) {
  std::string path = devicePath(port);
  ModemLines& lines = config_.modemLines ? *config_.modemLines : realLines_;
  LineSettings& settings = config_.lineSettings ? *config_.lineSettings : realSettings_;
  SerialOptions line = config_.line;
  line.baud = baud;
  return std::make_unique<TermiosDevice>("COM" + std::to_string(port), path, line, buffer, lines,
                                         settings, clock_);
}

}  // namespace orvex
