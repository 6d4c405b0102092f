/*
 * Acts out a transceiver on the CI-V bus and, apart from it, the timing of the line it shares with
 * a station. hear() feeds single bytes to a frame splitter; a finished frame is logged by
 * frameEnded(), carried out on the VFO and memory state by carryOut(), and answered through
 * reply() and emit(), which queue timed transmissions until takeTransmissions() collects them.
 * Bus::send() spreads a transmission into bytes with arrival times, and carry() does so for the
 * station's bytes. Model and Bus keep separate times at which the line is free, so both must be
 * given times from one origin.
 */
#include "radio/model/radio_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>
#include <stdexcept>

#include "civ/codes.h"
#include "platform/text_helpers.h"

namespace radio {

namespace {

constexpr std::array<std::string_view, kHighestMode + 1> kModeNames = {"LSB", "USB",  "AM",
                                                                       "CW",  "RTTY", "FM"};
namespace civ = orvex::civ;

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace

Bytes frameBytes(std::uint8_t to, std::uint8_t from, std::uint8_t command, const Bytes& data) {
  orvex::CivFrame frame{to, from, std::string(1, static_cast<char>(command))};
  frame.body.append(data.begin(), data.end());
  return bytesOf(orvex::encodeCivFrame(frame).value());
}

std::string_view modeName(std::uint8_t mode) {
  return mode <= kHighestMode ? kModeNames[mode] : std::string_view("?");
}

std::optional<std::uint8_t> modeFromName(std::string_view name) {
  for (std::size_t i = 0; i < kModeNames.size(); ++i) {
    // The table is in capitals, so raising the name's case makes the match case-insensitive; the
    // index found is itself the mode code, "cw" giving 3.
    if (orvex::upperCased(name) == kModeNames[i]) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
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
  if (n < 1 || n > options_.channels) throw std::out_of_range("memory channel");
  return channels_[n - 1];
}

void RadioModel::setChannel(int n, std::optional<Setting> contents) {
  if (n < 1 || n > options_.channels) throw std::out_of_range("memory channel");
  channels_[n - 1] = contents;
  // Rewriting the channel on display reloads the working copy, which drops changes made to that
  // copy and not yet stored.
  if (memoryMode_ && n == selected_) loadMemoryWork();
}

void RadioModel::selectChannel(int n) {
  if (n < 1 || n > options_.channels) throw std::out_of_range("memory channel");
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
  // Fragments and frames spoilt by jam codes are passed over, as the radio's own receiver does.
  for (const orvex::BusPiece& piece : splitter_.feed(std::string(1, static_cast<char>(byte)), time))
    if (piece.kind == orvex::PieceKind::Frame) frameEnded(piece.frame, time);
}

void RadioModel::frameEnded(const orvex::CivFrame& frame, double time) {
  HeardFrame heard;
  heard.time = time;
  heard.bytes = bytesOf(orvex::encodeCivFrame(frame).value());
  // A frame bearing the radio's own address as sender, such as an echo of its reply, is logged but
  // not obeyed; otherwise the radio could react to itself.
  heard.forUs = (frame.to == options_.address || frame.to == orvex::busEveryone) &&
                frame.from != options_.address;
  log_.push_back(heard);
  // A frame for everyone is carried out without an answer.
  if (heard.forUs) carryOut(frame, time, frame.to == options_.address);
}

// Each case validates the whole body before it changes anything, so a refused command leaves the
// state as it was. With answer false the changes still happen but nothing is queued; done() and
// the read cases test it.
void RadioModel::carryOut(const orvex::CivFrame& frame, double time, bool answer) {
  const std::uint8_t from = frame.from;
  const std::uint8_t command = frame.command();
  const Bytes body = bytesOf(frame.data());
  const std::uint8_t* data = body.data();
  const std::size_t size = body.size();
  auto done = [&](bool ok) {
    if (answer) status(from, ok, time);
  };

  switch (command) {
    case civ::TransceiveFrequency:
    case civ::SetFrequency: {
      // Either length is taken, whatever length the radio uses in its own replies. An empty hz
      // then stands for a wrong length, unreadable digits or the lock, so one test guards both the
      // write and the answer.
      auto hz = (size == 4 || size == 5) ? orvex::bcdValue(frame.data()) : std::nullopt;
      if (options_.locked && command == civ::SetFrequency) hz.reset();
      if (hz) workingSetting().hz = *hz;
      // Transceive frames are never acknowledged.
      if (command == civ::SetFrequency) done(hz.has_value());
      return;
    }
    case civ::TransceiveMode:
    case civ::SetMode: {
      // The length is tested first, so data[0] and data[1] are read only where they exist. A bad
      // filter byte refuses the mode as well: 03 04 changes neither, while 03 alone sets mode 3
      // and keeps the filter.
      bool ok = (size == 1 || size == 2) && data[0] <= kHighestMode &&
                (size == 1 || (data[1] >= 1 && data[1] <= 3)) &&
                !(options_.locked && command == civ::SetMode);
      if (ok) {
        workingSetting().mode = data[0];
        if (size == 2) workingSetting().filter = data[1];
      }
      if (command == civ::SetMode) done(ok);
      return;
    }
    case civ::ReadFrequency:
      if (size != 0) return done(false);
      if (answer) reply(from, command, frequencyData(working().hz), time, true);
      return;
    case civ::ReadMode: {
      if (size != 0) return done(false);
      Bytes modeData = {working().mode};
      if (options_.modeFilterByte) modeData.push_back(working().filter);
      if (answer) reply(from, command, modeData, time, true);
      return;
    }
    case civ::SelectVfo:
      if (size == 0) {
        memoryMode_ = false;
        return done(true);
      }
      if (size != 1) return done(false);
      switch (data[0]) {
        case civ::vfoA:
        case civ::vfoB:
          active_ = data[0] == civ::vfoA ? Vfo::A : Vfo::B;
          memoryMode_ = false;
          return done(true);
        case civ::vfoEqualize:  // make the other VFO equal to the active one
          vfos_[1 - static_cast<int>(active_)] = vfos_[static_cast<int>(active_)];
          return done(true);
        case civ::vfoExchange: std::swap(vfos_[0], vfos_[1]); return done(true);
        default: return done(false);
      }
    case civ::SelectMemory: {
      if (size == 0) {
        enterMemoryMode();
        return done(true);
      }
      // 0 for no number: no channel has it.
      std::uint64_t n = size <= 2 ? orvex::bcdValue(frame.data()).value_or(0) : 0;
      // bcdValue() reads the first byte as the lowest pair, so 00 12 arrives as 1200, and swapping
      // the pairs gives 1200 / 100 + 0 * 100 = 12.
      if (size == 2) n = n / 100 + (n % 100) * 100;  // two bytes come high pair first
      if (n < 1 || n > static_cast<std::uint64_t>(options_.channels)) return done(false);
      selectChannel(static_cast<int>(n));
      return done(true);
    }
    case civ::VfoToMemory:
      if (size != 0) return done(false);
      // In memory mode working() is the edited copy, so this is the step that makes changes to it
      // last.
      channels_[selected_ - 1] = working();
      return done(true);
    case civ::MemoryToVfo: {
      if (size != 0) return done(false);
      // Copies the stored channel, not the working copy, so unsaved changes in memory mode do not
      // reach the VFO.
      const auto& contents = channels_[selected_ - 1];
      if (!contents) return done(false);
      vfos_[static_cast<int>(active_)] = *contents;
      return done(true);
    }
    case civ::ClearMemory:
      if (size != 0) return done(false);
      channels_[selected_ - 1].reset();
      // Must follow the reset: the channel is then empty and the working copy falls back to the
      // active VFO.
      if (memoryMode_) loadMemoryWork();
      return done(true);
    case civ::ReadId:
      if (size == 1 && data[0] == 0x00) {  // the model ID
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
  return bytesOf(orvex::bcdBytes(hz, static_cast<std::size_t>(options_.frequencyBytes)));
}

void RadioModel::status(std::uint8_t to, bool ok, double time) {
  reply(to, ok ? orvex::busOk : orvex::busRefused, {}, time, false);
}

void RadioModel::reply(std::uint8_t to, std::uint8_t command, const Bytes& data, double time,
                       bool read) {
  // Silence is tested before jamming, so a radio with both set puts nothing on the line. A jammed
  // answer skips the garbage, split, hold and lateness below.
  if (options_.silent) return;
  if (options_.jam) {
    emit(Bytes(3, orvex::busJammer), time + options_.replyDelay);
    return;
  }
  Bytes frame = options_.garbage;
  Bytes whole = frameBytes(to, options_.address, command, data);
  frame.insert(frame.end(), whole.begin(), whole.end());
  double delay = options_.replyDelay + (read ? options_.lateBy : 0);
  // The held byte counted from the reply's own first byte, past the noise ahead of it.
  std::size_t held = options_.garbage.size() + options_.holdAt;
  double holdFor = held < frame.size() ? options_.holdFor : 0;
  if (options_.splitGap > 0 && frame.size() > options_.splitAfter) {
    Bytes tail(frame.begin() + static_cast<std::ptrdiff_t>(options_.splitAfter), frame.end());
    frame.resize(options_.splitAfter);
    // The hold goes to whichever part contains the held byte: a ten-byte reply cut after 5 with
    // held at 6 gives a tail held at its byte 6 - 5 = 1. With held in the head, the subtraction
    // for the tail wraps, but emit() ignores the position when the hold is 0.
    bool heldInTail = held >= options_.splitAfter;
    emit(std::move(frame), time + delay, held, heldInTail ? 0 : holdFor);
    // The first emit() has moved lineFreeAt_ to the end of the head, so the pause is counted from
    // there; the two calls cannot change places.
    emit(std::move(tail), lineFreeAt_ + options_.splitGap, held - options_.splitAfter,
         heldInTail ? holdFor : 0);
    return;
  }
  emit(std::move(frame), time + delay, held, holdFor);
}

void RadioModel::emit(Bytes bytes, double earliest, std::size_t heldAt, double heldFor) {
  Transmission t;
  t.earliest = std::max(earliest, lineFreeAt_);
  // The size is needed before the bytes are moved away. Ten bytes at 1/120 s keep the line for
  // about 0.083 s, and a transmission asked for sooner is put off until then.
  lineFreeAt_ = t.earliest + static_cast<double>(bytes.size()) * options_.byteTime;
  t.bytes = std::move(bytes);
  if (heldFor > 0) {
    t.heldAt = heldAt;
    t.heldFor = heldFor;
  }
  out_.push_back(std::move(t));
}

// The setting changes even when nothing is broadcast. The broadcast goes straight to emit(), so
// what reply() adds, such as garbage or a split, does not touch it.
void RadioModel::dialTurned(std::uint64_t hz, double time) {
  workingSetting().hz = hz;
  if (!options_.transceive || options_.silent) return;
  emit(
      frameBytes(orvex::busEveryone, options_.address, civ::TransceiveFrequency, frequencyData(hz)),
      time);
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
    // A time in seconds times the sender's rate gives the index of the bit on the line at that
    // moment; past the last bit the line counts as idle high.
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
    // Data bits are sampled at the middle of receiver bits, lowest first. Sent at 300 and read at
    // 1200, bits 0 to 2 fall within the sender's start bit, bits 3 to 6 within its first data bit
    // and bit 7 within the second.
    for (int i = 0; i < 8; ++i)
      if (level(edge + (1.5 + i) / to)) byte |= static_cast<std::uint8_t>(1 << i);
    out.push_back(byte);  // kept with a framing error too, as a UART hands it on
    // From the middle of the stop bit on, so that the next start bit is found even when the
    // receiver runs slightly slow.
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
  for (int n = 1; n <= radio.options().channels; ++n) {
    if (const auto& c = radio.channel(n))
      out += "mem " + std::to_string(n) + " " + setting(*c) + "\n";
  }
  return out;
}

void Bus::send(const Transmission& transmission) {
  // The radio listens before it talks: the station's bytes on the line keep it waiting.
  double start = std::max({transmission.earliest, lineFreeAt_, stationLineFreeAt_});
  double release = 0;  // a held byte and the ones behind it reach the station no sooner
  // With a byte time of 0.01, a start at 0 and byte 1 held for 0.1, byte 0 arrives at 0.01 and
  // bytes 1 and 2 both at 0.12, though the line is free again at 0.03.
  for (std::size_t i = 0; i < transmission.bytes.size(); ++i) {
    double crossed = start + static_cast<double>(i + 1) * byteTime_;
    if (transmission.heldFor > 0 && i == transmission.heldAt)
      release = crossed + transmission.heldFor;
    // Nothing overtakes a byte still held back.
    double handed = std::max(crossed, release);
    // A held transmission may still be waiting when the next one crosses; this keeps radio_ in
    // time order, which carry(), nextArrival() and takeUntil() depend on.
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
    // With a byte time of 0.01 and the station done at 0.02, a radio byte due at 0.015 moves by
    // 0.015 to 0.03, and those behind it keep their spacing.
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
    // Merges the two sorted queues one byte at a time; whatever is later than now stays queued for
    // another call.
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
