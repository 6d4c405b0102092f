#include "platform/virtual/memory_serial.h"

#include <algorithm>

#include "platform/error.h"

namespace orvex {

void MemoryLine::schedule(double time, char value, bool fault) {
  arrivals_.emplace(time, Arrival{time, value, fault});
}

void MemoryLine::transmit(std::string_view bytes, double at, std::size_t heldAt, double heldFor) {
  double t = std::max({at, peerLineFree_, clock_.now()});
  double release = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    t += kByteTime;
    if (heldFor > 0 && i == heldAt) release = t + heldFor;
    // Bytes held back keep their order: nothing behind them overtakes them.
    double arrives = std::max({t, release, heldUntil_});
    if (release > 0) heldUntil_ = arrives;
    schedule(arrives, bytes[i], false);
  }
  peerLineFree_ = t;
}

void MemoryLine::burst(std::string_view bytes, double at) {
  for (char c : bytes) schedule(at, c, false);
}

void MemoryLine::transmitFaulty(std::uint8_t byte, double at) {
  double t = std::max({at, peerLineFree_, clock_.now()}) + kByteTime;
  schedule(t, static_cast<char>(byte), true);
  peerLineFree_ = t;
}

void MemoryLine::programWrites(std::string_view bytes) {
  double t = std::max(programLineFree_, clock_.now());
  for (char c : bytes) {
    t += kByteTime;
    sent_.push_back({t, static_cast<std::uint8_t>(c)});
    if (echo_) schedule(t, c, false);
    if (peer_) peer_->hear(static_cast<std::uint8_t>(c), t, *this);
  }
  programLineFree_ = t;
}

void MemoryLine::deliverDue(ReceiveBuffer& buffer) {
  double now = clock_.now();
  if (now >= unplugAt_) {
    buffer.lineLost();
    arrivals_.clear();
    return;
  }
  while (!arrivals_.empty() && arrivals_.begin()->first <= now) {
    const Arrival& a = arrivals_.begin()->second;
    if (a.fault)
      buffer.arriveWithFault(a.value);
    else
      buffer.arrive(std::string_view(&a.value, 1));
    arrivals_.erase(arrivals_.begin());
  }
}

double MemoryLine::nextArrival() const {
  double next = arrivals_.empty() ? kNoDeadline : arrivals_.begin()->first;
  return std::min(next, unplugAt_);
}

std::vector<std::string> MemoryLine::sentFrames() const {
  std::vector<std::string> frames;
  std::string frame;
  for (const SentByte& b : sent_) {
    frame.push_back(static_cast<char>(b.value));
    if (b.value == 0xFD) {
      frames.push_back(frame);
      frame.clear();
    }
  }
  if (!frame.empty()) frames.push_back(frame);
  return frames;
}

namespace {

class MemoryDevice : public SerialDevice {
 public:
  MemoryDevice(MemoryLine& line, ReceiveBuffer& buffer) : line_(line), buffer_(buffer) {
    line_.opened();
  }
  ~MemoryDevice() override { line_.closed(); }

  void write(std::string_view bytes) override {
    pump();
    if (buffer_.lost()) throw PlatformError(errnum::DeviceIoError);
    line_.programWrites(bytes);
  }
  void pump() override {
    if (!closed_) line_.deliverDue(buffer_);
  }
  void close() override {
    closed_ = true;
    line_.closed();
  }
  double writtenBytesGoneAt() const override { return line_.programLineFree(); }
  double nextDeadline() const override {
    return closed_ || buffer_.lost() ? kNoDeadline : line_.nextArrival();
  }
  void service(short) override { pump(); }

 private:
  MemoryLine& line_;
  ReceiveBuffer& buffer_;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<SerialDevice> MemoryPortTable::openPort(int port, ReceiveBuffer& buffer) {
  if (port < 1 || port > 2)
    throw PlatformError(errnum::DeviceUnavailable, "COM" + std::to_string(port));
  if (!line(port).present())
    throw PlatformError(errnum::DeviceUnavailable, "COM" + std::to_string(port),
                        line(port).openAdvice());
  return std::make_unique<MemoryDevice>(line(port), buffer);
}

std::unique_ptr<SerialDevice> MemoryPortTable::openPortAt(int port, int baud,
                                                          ReceiveBuffer& buffer) {
  std::unique_ptr<SerialDevice> device = openPort(port, buffer);
  line(port).setBaud(baud);
  return device;
}

}  // namespace orvex
