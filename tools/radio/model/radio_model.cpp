#include "radio/model/radio_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace radio {

namespace {

constexpr std::array<std::string_view, kHighestMode + 1> kModeNames = {"LSB", "USB",  "AM",
                                                                       "CW",  "RTTY", "FM"};
// Longer than any frame this radio understands; anything longer is line noise.
constexpr std::size_t kMaxFrameBody = 32;

namespace cmd {
constexpr std::uint8_t kTransceiveFrequency = 0x00;
constexpr std::uint8_t kTransceiveMode = 0x01;
constexpr std::uint8_t kReadFrequency = 0x03;
constexpr std::uint8_t kReadMode = 0x04;
constexpr std::uint8_t kSetFrequency = 0x05;
constexpr std::uint8_t kSetMode = 0x06;
constexpr std::uint8_t kSelectVfo = 0x07;
constexpr std::uint8_t kSelectMemory = 0x08;
constexpr std::uint8_t kVfoToMemory = 0x09;
constexpr std::uint8_t kMemoryToVfo = 0x0A;
constexpr std::uint8_t kClearMemory = 0x0B;
constexpr std::uint8_t kReadId = 0x19;
}  // namespace cmd

}  // namespace

std::string_view modeName(std::uint8_t mode) {
  return mode <= kHighestMode ? kModeNames[mode] : std::string_view("?");
}

std::optional<std::uint8_t> modeFromName(std::string_view name) {
  for (std::size_t i = 0; i < kModeNames.size(); ++i) {
    std::string_view known = kModeNames[i];
    if (known.size() == name.size() &&
        std::equal(known.begin(), known.end(), name.begin(), [](char a, char b) {
          return a == std::toupper(static_cast<unsigned char>(b));
        })) {
      return static_cast<std::uint8_t>(i);
    }
  }
  return std::nullopt;
}

Bytes encodeBcd(std::uint64_t value, int bytes) {
  Bytes out;
  for (int i = 0; i < bytes; ++i) {
    int pair = static_cast<int>(value % 100);
    value /= 100;
    out.push_back(static_cast<std::uint8_t>((pair / 10) << 4 | (pair % 10)));
  }
  return out;
}

std::optional<std::uint64_t> decodeBcd(const std::uint8_t* data, std::size_t bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = bytes; i-- > 0;) {
    int high = data[i] >> 4, low = data[i] & 0x0F;
    if (high > 9 || low > 9) return std::nullopt;
    value = value * 100 + static_cast<std::uint64_t>(high * 10 + low);
  }
  return value;
}

RadioModel::RadioModel(RadioOptions options) : options_(std::move(options)) {
  if (options_.frequencyBytes != 4 && options_.frequencyBytes != 5) {
    throw std::invalid_argument("frequency replies carry 4 or 5 bytes");
  }
  vfos_[0] = Setting{14250500, 1, 1};
  vfos_[1] = Setting{7050000, 0, 1};
  memoryWork_ = vfos_[0];
}

const std::optional<Setting>& RadioModel::channel(int n) const {
  if (n < 1 || n > kChannels) throw std::out_of_range("memory channel");
  return channels_[n - 1];
}

void RadioModel::setChannel(int n, std::optional<Setting> contents) {
  if (n < 1 || n > kChannels) throw std::out_of_range("memory channel");
  channels_[n - 1] = contents;
  if (memoryMode_ && n == selected_) loadMemoryWork();
}

void RadioModel::selectChannel(int n) {
  if (n < 1 || n > kChannels) throw std::out_of_range("memory channel");
  selected_ = n;
  if (memoryMode_) loadMemoryWork();
}

void RadioModel::enterMemoryMode() {
  memoryMode_ = true;
  loadMemoryWork();
}

// An empty channel leaves the display on what the VFO held.
void RadioModel::loadMemoryWork() {
  const auto& contents = channels_[selected_ - 1];
  memoryWork_ = contents ? *contents : vfos_[static_cast<int>(active_)];
}

const Setting& RadioModel::working() const {
  return memoryMode_ ? memoryWork_ : vfos_[static_cast<int>(active_)];
}

Setting& RadioModel::workingSetting() {
  return memoryMode_ ? memoryWork_ : vfos_[static_cast<int>(active_)];
}

void RadioModel::hear(std::uint8_t byte, double time) {
  if (byte == kPreamble) {
    // A second preamble byte starts a frame, even in the middle of another one; a lone one
    // inside a frame spoils it.
    if (lastWasPreamble_) {
      frame_.clear();
      inFrame_ = true;
    } else {
      inFrame_ = false;
    }
    lastWasPreamble_ = true;
    return;
  }
  lastWasPreamble_ = false;
  if (!inFrame_) return;
  if (byte == kJammer) {
    inFrame_ = false;
    return;
  }
  if (byte == kEnd) {
    inFrame_ = false;
    frameEnded(time);
    return;
  }
  if (frame_.size() >= kMaxFrameBody) {
    inFrame_ = false;
    return;
  }
  frame_.push_back(byte);
}

void RadioModel::frameEnded(double time) {
  HeardFrame heard;
  heard.time = time;
  heard.bytes = {kPreamble, kPreamble};
  heard.bytes.insert(heard.bytes.end(), frame_.begin(), frame_.end());
  heard.bytes.push_back(kEnd);
  if (frame_.size() >= 3) {
    std::uint8_t to = frame_[0], from = frame_[1];
    heard.forUs = (to == options_.address || to == kBroadcast) && from != options_.address;
  }
  log_.push_back(heard);
  // A frame for everyone is carried out without an answer.
  if (heard.forUs) carryOut(frame_, time, frame_[0] == options_.address);
}

void RadioModel::carryOut(const Bytes& body, double time, bool answer) {
  const std::uint8_t from = body[1];
  const std::uint8_t command = body[2];
  const std::uint8_t* data = body.data() + 3;
  const std::size_t size = body.size() - 3;
  auto done = [&](bool ok) {
    if (answer) status(from, ok, time);
  };

  switch (command) {
    case cmd::kTransceiveFrequency:
    case cmd::kSetFrequency: {
      auto hz = (size == 4 || size == 5) ? decodeBcd(data, size) : std::nullopt;
      if (options_.locked && command == cmd::kSetFrequency) hz.reset();
      if (hz) workingSetting().hz = *hz;
      // Transceive frames are never acknowledged.
      if (command == cmd::kSetFrequency) done(hz.has_value());
      return;
    }
    case cmd::kTransceiveMode:
    case cmd::kSetMode: {
      bool ok = (size == 1 || size == 2) && data[0] <= kHighestMode &&
                (size == 1 || (data[1] >= 1 && data[1] <= 3)) &&
                !(options_.locked && command == cmd::kSetMode);
      if (ok) {
        workingSetting().mode = data[0];
        if (size == 2) workingSetting().filter = data[1];
      }
      if (command == cmd::kSetMode) done(ok);
      return;
    }
    case cmd::kReadFrequency:
      if (size != 0) return done(false);
      if (answer) reply(from, command, frequencyData(working().hz), time, true);
      return;
    case cmd::kReadMode: {
      if (size != 0) return done(false);
      Bytes modeData = {working().mode};
      if (options_.modeFilterByte) modeData.push_back(working().filter);
      if (answer) reply(from, command, modeData, time, true);
      return;
    }
    case cmd::kSelectVfo:
      if (size == 0) {
        memoryMode_ = false;
        return done(true);
      }
      if (size != 1) return done(false);
      switch (data[0]) {
        case 0x00:
        case 0x01:
          active_ = data[0] == 0x00 ? Vfo::A : Vfo::B;
          memoryMode_ = false;
          return done(true);
        case 0xA0:  // make the other VFO equal to the active one
          vfos_[1 - static_cast<int>(active_)] = vfos_[static_cast<int>(active_)];
          return done(true);
        case 0xB0:  // exchange the two VFOs
          std::swap(vfos_[0], vfos_[1]);
          return done(true);
        default: return done(false);
      }
    case cmd::kSelectMemory: {
      if (size == 0) {
        enterMemoryMode();
        return done(true);
      }
      auto n = size <= 2 ? decodeBcd(data, size) : std::nullopt;
      if (size == 2 && n) n = *n / 100 + (*n % 100) * 100;  // two bytes come high pair first
      if (!n || *n < 1 || *n > kChannels) return done(false);
      selectChannel(static_cast<int>(*n));
      return done(true);
    }
    case cmd::kVfoToMemory:
      if (size != 0) return done(false);
      channels_[selected_ - 1] = working();
      return done(true);
    case cmd::kMemoryToVfo: {
      if (size != 0) return done(false);
      const auto& contents = channels_[selected_ - 1];
      if (!contents) return done(false);
      vfos_[static_cast<int>(active_)] = *contents;
      return done(true);
    }
    case cmd::kClearMemory:
      if (size != 0) return done(false);
      channels_[selected_ - 1].reset();
      if (memoryMode_) loadMemoryWork();
      return done(true);
    case cmd::kReadId:
      if (size == 1 && data[0] == 0x00) {
        if (answer) reply(from, command, {0x00, options_.address}, time, false);
        return;
      }
      return done(false);
    default:
      // Everything else this old radio does not know.
      return done(false);
  }
}

Bytes RadioModel::frequencyData(std::uint64_t hz) const {
  return encodeBcd(hz, options_.frequencyBytes);
}

void RadioModel::status(std::uint8_t to, bool ok, double time) {
  reply(to, ok ? kOk : kRefused, {}, time, false);
}

void RadioModel::reply(std::uint8_t to, std::uint8_t command, const Bytes& data, double time,
                       bool read) {
  if (options_.silent) return;
  if (options_.jam) {
    emit({kJammer, kJammer, kJammer}, time + options_.replyDelay);
    return;
  }
  Bytes frame = options_.garbage;
  frame.insert(frame.end(), {kPreamble, kPreamble, to, options_.address, command});
  frame.insert(frame.end(), data.begin(), data.end());
  frame.push_back(kEnd);
  double delay = options_.replyDelay + (read ? options_.lateBy : 0);
  // The held byte counted from the reply's own first byte, past the noise ahead of it.
  std::size_t held = options_.garbage.size() + options_.holdAt;
  double holdFor = held < frame.size() ? options_.holdFor : 0;
  if (options_.splitGap > 0 && frame.size() > options_.splitAfter) {
    Bytes tail(frame.begin() + static_cast<std::ptrdiff_t>(options_.splitAfter), frame.end());
    frame.resize(options_.splitAfter);
    bool heldInTail = held >= options_.splitAfter;
    emit(std::move(frame), time + delay, held, heldInTail ? 0 : holdFor);
    emit(std::move(tail), lineFreeAt_ + options_.splitGap, held - options_.splitAfter,
         heldInTail ? holdFor : 0);
    return;
  }
  emit(std::move(frame), time + delay, held, holdFor);
}

void RadioModel::emit(Bytes bytes, double earliest, std::size_t heldAt, double heldFor) {
  Transmission t;
  t.earliest = std::max(earliest, lineFreeAt_);
  lineFreeAt_ = t.earliest + static_cast<double>(bytes.size()) * options_.byteTime;
  t.bytes = std::move(bytes);
  if (heldFor > 0) {
    t.heldAt = heldAt;
    t.heldFor = heldFor;
  }
  out_.push_back(std::move(t));
}

void RadioModel::dialTurned(std::uint64_t hz, double time) {
  workingSetting().hz = hz;
  if (!options_.transceive || options_.silent) return;
  Bytes frame = {kPreamble, kPreamble, kBroadcast, options_.address, cmd::kTransceiveFrequency};
  Bytes data = frequencyData(hz);
  frame.insert(frame.end(), data.begin(), data.end());
  frame.push_back(kEnd);
  emit(std::move(frame), time);
}

std::vector<Transmission> RadioModel::takeTransmissions() {
  std::vector<Transmission> taken;
  taken.swap(out_);
  return taken;
}

Bytes reclock(const Bytes& bytes, int fromBaud, int toBaud) {
  if (fromBaud == toBaud) return bytes;
  // The line level of each sender bit: start (0), eight data bits from the lowest, stop (1), and
  // the line idle (1) after the last byte for longer than the receiver's slowest byte.
  std::vector<bool> bits = {true};
  for (std::uint8_t byte : bytes) {
    bits.push_back(false);
    for (int i = 0; i < 8; ++i) bits.push_back((byte >> i) & 1);
    bits.push_back(true);
  }
  const double from = fromBaud, to = toBaud;
  const auto idleBits = static_cast<std::size_t>(std::ceil(11 * from / to)) + 1;
  bits.insert(bits.end(), idleBits, true);
  auto level = [&](double t) {
    auto i = static_cast<std::size_t>(std::max(0.0, t * from));
    return i >= bits.size() || bits[i];
  };
  Bytes out;
  double huntFrom = 0;  // the receiver looks for a falling edge from here on
  for (std::size_t k = 1; k < bits.size(); ++k) {
    const double edge = static_cast<double>(k) / from;
    if (edge < huntFrom || !bits[k - 1] || bits[k]) continue;
    // A start bit must still be low at its middle, else it was a glitch.
    if (level(edge + 0.5 / to)) {
      huntFrom = edge + 0.5 / to;
      continue;
    }
    std::uint8_t byte = 0;
    for (int i = 0; i < 8; ++i)
      if (level(edge + (1.5 + i) / to)) byte |= static_cast<std::uint8_t>(1 << i);
    out.push_back(byte);  // kept with a framing error too, as a UART hands it on
    huntFrom = edge + 9.5 / to;
  }
  return out;
}

std::string describe(const RadioModel& radio) {
  auto setting = [](const Setting& s) {
    char line[64];
    std::snprintf(line, sizeof line, "%llu %s %u", static_cast<unsigned long long>(s.hz),
                  std::string(modeName(s.mode)).c_str(), static_cast<unsigned>(s.filter));
    return std::string(line);
  };
  std::string out;
  out += "vfo A " + setting(radio.vfo(Vfo::A)) + "\n";
  out += "vfo B " + setting(radio.vfo(Vfo::B)) + "\n";
  out += std::string("active ") + (radio.activeVfo() == Vfo::A ? "A" : "B") + "\n";
  out += std::string("source ") + (radio.memoryMode() ? "memory" : "vfo") + "\n";
  out += "channel " + std::to_string(radio.selectedChannel()) + "\n";
  out += "working " + setting(radio.working()) + "\n";
  for (int n = 1; n <= kChannels; ++n) {
    if (const auto& c = radio.channel(n))
      out += "mem " + std::to_string(n) + " " + setting(*c) + "\n";
  }
  return out;
}

void Bus::send(const Transmission& transmission) {
  // The radio listens before it talks: the station's bytes on the line keep it waiting.
  double start = std::max({transmission.earliest, lineFreeAt_, stationLineFreeAt_});
  double release = 0;  // a held byte and the ones behind it reach the station no sooner
  for (std::size_t i = 0; i < transmission.bytes.size(); ++i) {
    double crossed = start + static_cast<double>(i + 1) * byteTime_;
    if (transmission.heldFor > 0 && i == transmission.heldAt)
      release = crossed + transmission.heldFor;
    // Nothing overtakes a byte still held back.
    double handed = std::max(crossed, release);
    if (!radio_.empty()) handed = std::max(handed, radio_.back().time);
    radio_.push_back({handed, transmission.bytes[i]});
  }
  if (!transmission.bytes.empty())
    lineFreeAt_ = start + static_cast<double>(transmission.bytes.size()) * byteTime_;
}

void Bus::echo(std::uint8_t byte, double time) {
  auto at = std::upper_bound(echo_.begin(), echo_.end(), time,
                             [](double t, const TimedByte& b) { return t < b.time; });
  echo_.insert(at, {time, byte});
}

std::vector<TimedByte> Bus::carry(const Bytes& bytes, double time) {
  std::vector<TimedByte> carried;
  const double begin = std::max(time, stationLineFreeAt_);
  double done = begin;
  for (auto byte : bytes) {
    done += byteTime_;
    carried.push_back({done, byte});
    if (echoOn_) echo(byte, done);
  }
  stationLineFreeAt_ = done;
  // The radio's bytes not yet through wait until the station's are, as a radio that hears the
  // line busy holds back (a byte it was sending goes again after).
  auto waiting = std::find_if(radio_.begin(), radio_.end(),
                              [&](const TimedByte& b) { return b.time > begin; });
  if (waiting != radio_.end() && !bytes.empty()) {
    // Only bytes that would overlap the station's move; one due later stays where it is.
    const double shift = done + byteTime_ - waiting->time;
    if (shift > 0) {
      for (auto b = waiting; b != radio_.end(); ++b) b->time += shift;
      lineFreeAt_ = std::max(lineFreeAt_ + shift, radio_.back().time);
    }
  }
  return carried;
}

double Bus::nextArrival() const {
  double next = std::numeric_limits<double>::infinity();
  if (!radio_.empty()) next = radio_.front().time;
  if (!echo_.empty()) next = std::min(next, echo_.front().time);
  return next;
}

std::vector<TimedByte> Bus::takeUntil(double now) {
  std::vector<TimedByte> out;
  for (;;) {
    bool echoDue = !echo_.empty() && echo_.front().time <= now;
    bool radioDue = !radio_.empty() && radio_.front().time <= now;
    if (echoDue && (!radioDue || echo_.front().time <= radio_.front().time)) {
      out.push_back(echo_.front());
      echo_.pop_front();
    } else if (radioDue) {
      out.push_back(radio_.front());
      radio_.pop_front();
    } else {
      return out;
    }
  }
}

}  // namespace radio
