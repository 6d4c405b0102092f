#include "platform/serial.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/scope_guard.h"
#include "platform/text_helpers.h"

namespace orvex {

// ---- receive buffer

void ReceiveBuffer::arrive(std::string_view bytes) {
  for (char c : bytes) {
    if (bytes_.size() >= capacity_) {
      overflowed_ = true;
      break;
    }
    bytes_.push_back({c, false});
  }
  if (bytes.empty()) return;
  arrived_ = true;
  if (clock_) lastArrival_ = clock_->now();
  if (trace_) trace_->received(bytes);
}

void ReceiveBuffer::arriveWithFault(char byte) {
  if (bytes_.size() >= capacity_) {
    overflowed_ = true;
  } else {
    bytes_.push_back({byte, true});
  }
  arrived_ = true;
  if (clock_) lastArrival_ = clock_->now();
  if (trace_) trace_->received(std::string_view(&byte, 1));
}

std::string ReceiveBuffer::take(int n) {
  if (overflowed_) {
    overflowed_ = false;
    throw PlatformError(errnum::BufferOverflow);
  }
  std::string out;
  while (n-- > 0 && !bytes_.empty()) {
    Byte b = bytes_.front();
    bytes_.pop_front();
    if (b.fault) throw PlatformError(errnum::DeviceIoError);
    out.push_back(b.value);
  }
  return out;
}

bool ReceiveBuffer::takeArrivalFlag() {
  bool was = arrived_;
  arrived_ = false;
  return was;
}

void ReceiveBuffer::clear() {
  bytes_.clear();
  overflowed_ = arrived_ = lost_ = false;
}

// ---- device text

namespace {

std::vector<std::string> splitOptions(std::string_view text) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == ',') {
      parts.push_back(part);
      part.clear();
    } else if (c != ' ') {
      part.push_back(upperCased(c));
    }
  }
  parts.push_back(part);
  return parts;
}

bool allDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Handshake and mode options after the line settings: CS, DS, CD, OP (each with an optional
// time-out in ms), RS, TB, RB (with a size), LF, BIN, ASC, PE.
bool knownOption(const std::string& option) {
  for (const char* prefix : {"CS", "DS", "CD", "OP", "TB", "RB"}) {
    std::string_view p(prefix);
    if (option.rfind(p, 0) == 0) {
      std::string_view rest = std::string_view(option).substr(2);
      return rest.empty() || allDigits(rest);
    }
  }
  return option == "RS" || option == "LF" || option == "BIN" || option == "ASC" || option == "PE";
}

}  // namespace

SerialOptions parseDeviceText(std::string_view deviceText) {
  auto bad = [&] { return PlatformError(errnum::BadFileName, std::string(deviceText)); };
  std::string upper = upperCased(deviceText);
  if (upper.size() < 5 || upper.compare(0, 3, "COM") != 0 ||
      !std::isdigit(static_cast<unsigned char>(upper[3])) || upper[4] != ':')
    throw bad();
  SerialOptions options;
  options.port = upper[3] - '0';
  std::vector<std::string> parts = splitOptions(std::string_view(upper).substr(5));
  auto field = [&](std::size_t i) -> const std::string& {
    static const std::string empty;
    return i < parts.size() ? parts[i] : empty;
  };
  if (!field(0).empty()) {
    if (!allDigits(field(0)) || field(0).size() > 6) throw bad();
    options.baud = std::stoi(field(0));
    static const int speeds[] = {75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200};
    bool ok = false;
    for (int s : speeds) ok = ok || s == options.baud;
    if (!ok) throw bad();
  }
  if (!field(1).empty()) {
    if (field(1).size() != 1 ||
        std::string_view("NEOSM").find(field(1)[0]) == std::string_view::npos)
      throw bad();
    options.parity = field(1)[0];
  }
  if (!field(2).empty()) {
    if (field(2).size() != 1 || field(2)[0] < '5' || field(2)[0] > '8') throw bad();
    options.dataBits = field(2)[0] - '0';
  }
  if (!field(3).empty()) {
    if (field(3) != "1" && field(3) != "2") throw bad();
    options.stopBits = field(3)[0] - '0';
  }
  for (std::size_t i = 4; i < parts.size(); ++i)
    if (!knownOption(parts[i])) throw bad();
  return options;
}

// ---- the channel

SerialChannel::SerialChannel(SerialPortTable& ports, PollPoint& pollPoint)
    : ports_(ports), pollPoint_(pollPoint) {
  pollPoint_.setEventServer([this] { return serveEvents(); });
  buffer_.traceTo(&pollPoint_.trace());
  buffer_.timeBy(&pollPoint_.clock());
}

SerialChannel::~SerialChannel() {
  pollPoint_.setEventServer(nullptr);
  if (device_) {
    pollPoint_.removeSource(*device_);
    device_->close();
  }
}

void SerialChannel::open(std::string_view deviceText, int recordLength) {
  (void)recordLength;  // accepted for the old open form; nothing depends on it
  SerialOptions options = parseDeviceText(deviceText);
  if (device_) throw PlatformError(errnum::FileAlreadyOpen, "COM" + std::to_string(port_));
  buffer_.clear();
  device_ = ports_.openPortAt(options.port, options.baud, buffer_);
  port_ = options.port;
  ++openings_;
  pollPoint_.addSource(*device_);
  if (Trace& trace = pollPoint_.trace(); trace.on()) {
    std::string name = device_->deviceName();
    trace.portOpened("COM" + std::to_string(port_) + (name.empty() ? "" : " on " + name));
  }
}

void SerialChannel::close() {
  if (!device_) return;
  // Written bytes go out before the port is let go; receive events are held meanwhile.
  Clock& clock = pollPoint_.clock();
  for (double gone = device_->writtenBytesGoneAt(); clock.now() < gone;)
    pollPoint_.wait(gone, WaitFor::Time, Events::Hold);
  std::unique_ptr<SerialDevice> device = std::move(device_);
  pollPoint_.removeSource(*device);
  pollPoint_.trace().portClosed("COM" + std::to_string(port_));
  port_ = 0;
  buffer_.clear();
  device->close();
}

SerialDevice& SerialChannel::liveDevice() {
  if (!device_) throw PlatformError(errnum::BadFileNumber);
  device_->pump();
  if (buffer_.lost()) throw PlatformError(errnum::DeviceIoError, "COM" + std::to_string(port_));
  return *device_;
}

void SerialChannel::write(std::string_view bytes) {
  SerialDevice& device = liveDevice();
  // Room for the bytes, or for as many as the buffer holds when they are more than that.
  const double room =
      static_cast<double>(kTransmitBuffer -
                          std::min<int>(static_cast<int>(bytes.size()), kTransmitBuffer)) *
      kLineByteSeconds;
  Clock& clock = pollPoint_.clock();
  for (double gone = device.writtenBytesGoneAt(); gone - clock.now() > room + 1e-9;)
    pollPoint_.wait(gone - room, WaitFor::Time, Events::Hold);
  liveDevice().write(bytes);
  pollPoint_.trace().sent(bytes);
}

double SerialChannel::queuedSeconds() {
  if (!device_) return 0;
  return std::max(0.0, device_->writtenBytesGoneAt() - pollPoint_.clock().now());
}

int SerialChannel::bytesWaiting() {
  liveDevice();
  return buffer_.waiting();
}

std::string SerialChannel::read(int n) {
  std::string out;
  while (static_cast<int>(out.size()) < n) {
    liveDevice();
    out += buffer_.take(n - static_cast<int>(out.size()));
    if (static_cast<int>(out.size()) < n) pollPoint_.wait(kNoDeadline, WaitFor::Time, Events::Hold);
  }
  return out;
}

int SerialChannel::checkedPort(int port) const {
  if (port != 1 && port != 2) throw PlatformError(errnum::IllegalFunctionCall);
  return port;
}

void SerialChannel::setReceiveHandler(int port, std::function<void()> handler) {
  events_[checkedPort(port)].handler = std::move(handler);
}

void SerialChannel::receiveOn(int port) {
  Event& event = events_[checkedPort(port)];
  if (device_) device_->pump();  // what has arrived so far arrived while the event was off
  if (!event.on && port == port_) buffer_.clearArrivalFlag();  // earlier bytes raise no event
  event.on = true;
}

void SerialChannel::receiveOff(int port) {
  events_[checkedPort(port)].on = false;
  if (device_) device_->pump();
  if (port == port_) buffer_.clearArrivalFlag();  // a pending event is dropped
}

bool SerialChannel::receiveIsOn(int port) const { return events_[checkedPort(port)].on; }

bool SerialChannel::serveEvents() {
  if (inHandler_ || !device_) return false;
  device_->pump();
  Event& event = events_[port_];
  if (!buffer_.takeArrivalFlag()) return false;
  const bool claimed = event.on && event.handler;
  if (!claimed && !unclaimed_) return false;
  FlagRaised inHandler(inHandler_);
  if (!claimed) return std::function<bool()>(unclaimed_)();
  std::function<void()> handler = event.handler;  // the handler may replace itself
  handler();
  return true;
}

}  // namespace orvex
