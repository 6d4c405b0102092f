#include "civ/frame_reading.h"

#include <array>
#include <stdexcept>

#include "civ/codes.h"

namespace orvex {

namespace {

constexpr std::uint8_t kPre = framePreamble;
constexpr std::uint8_t kEnd = frameEnd;

std::uint8_t byteAt(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

bool bcd(std::uint8_t b) { return (b >> 4) <= 9 && (b & 15) <= 9; }

std::string modeName(std::string_view data) {
  if (data.empty()) return "?";
  std::uint8_t code = byteAt(data, 0);
  if (code < modeNames.size()) return std::string(modeNames[code]);
  return "code " + hexText(data.substr(0, 1));
}

std::string frequencyPart(std::string_view data) {
  std::optional<std::string> kHz = kHzOfBcd(data);
  if (kHz) return *kHz + " kHz";
  return data.empty() ? "(no data)" : "(not a frequency: " + hexText(data) + ")";
}

// The command and its data, read the same whoever sent them: a read carries no data, its reply
// carries the value.
std::string commandText(const CivFrame& frame) {
  std::string_view data = frame.data();
  switch (frame.command()) {
    case civ::TransceiveFrequency: return "transceive frequency " + frequencyPart(data);
    case civ::TransceiveMode: return "transceive mode " + modeName(data);
    case civ::ReadFrequency:
      return data.empty() ? "read frequency" : "reply frequency " + frequencyPart(data);
    case civ::ReadMode: return data.empty() ? "read mode" : "reply mode " + modeName(data);
    case civ::SetFrequency: return "set frequency " + frequencyPart(data);
    case civ::SetMode: return "set mode " + modeName(data);
    case civ::SelectVfo:
      if (data.size() == 1 && byteAt(data, 0) <= civ::vfoB)
        return byteAt(data, 0) == civ::vfoB ? "VFO B" : "VFO A";
      break;
    case civ::SelectMemory:
      if (data.empty()) return "memory mode";
      if (data.size() == 1 && bcd(byteAt(data, 0)))
        return "select memory " +
               std::to_string((byteAt(data, 0) >> 4) * 10 + (byteAt(data, 0) & 15));
      break;
    case civ::VfoToMemory:
      if (data.empty()) return "write memory";
      break;
    case civ::MemoryToVfo:
      if (data.empty()) return "memory to VFO";
      break;
    case busOk: return "ok (FB)";
    case busRefused: return "refused (FA)";
    default: break;
  }
  std::string text = "command " + hexText(frame.body.substr(0, 1));
  if (!data.empty()) text += " data " + hexText(data);
  return text;
}

std::string commandName(const CivFrame& frame) {
  bool values = !frame.data().empty();
  switch (frame.command()) {
    case civ::TransceiveFrequency: return "transceive frequency";
    case civ::TransceiveMode: return "transceive mode";
    case civ::ReadFrequency: return values ? "reply frequency" : "read frequency";
    case civ::ReadMode: return values ? "reply mode" : "read mode";
    case civ::SetFrequency: return "set frequency";
    case civ::SetMode: return "set mode";
    case civ::SelectVfo: return "select VFO";
    case civ::SelectMemory: return values ? "select memory" : "memory mode";
    case civ::VfoToMemory: return "write memory";
    case civ::MemoryToVfo: return "memory to VFO";
    case busOk: return "ok (FB)";
    case busRefused: return "refused (FA)";
    default: return "command " + hexText(frame.body.substr(0, 1));
  }
}

bool isController(std::uint8_t address) { return address == controllerAddress; }

}  // namespace

std::optional<std::string> encodeCivFrame(const CivFrame& frame) {
  if (frame.body.empty() || frame.body.size() > maxFrameBody) return std::nullopt;
  auto travels = [](std::uint8_t b) { return b != kPre && b != kEnd; };
  if (!travels(frame.to) || !travels(frame.from)) return std::nullopt;
  if (frame.to == busJammer || frame.from == busJammer || frame.command() == busJammer)
    return std::nullopt;
  for (char c : frame.body)
    if (!travels(static_cast<std::uint8_t>(c))) return std::nullopt;
  std::string out{static_cast<char>(kPre), static_cast<char>(kPre), static_cast<char>(frame.to),
                  static_cast<char>(frame.from)};
  out += frame.body;
  out.push_back(static_cast<char>(kEnd));
  return out;
}

CivFrame commandFrame(std::uint8_t command, std::string_view data, std::uint8_t to) {
  CivFrame frame{to, controllerAddress, std::string(1, static_cast<char>(command))};
  frame.body += data;
  return frame;
}

std::string commandBytes(std::uint8_t command, std::string_view data, std::uint8_t to) {
  std::optional<std::string> bytes = encodeCivFrame(commandFrame(command, data, to));
  if (!bytes) throw std::invalid_argument("a CI-V frame that cannot travel whole");
  return *bytes;
}

// ---- the splitter

void FrameSplitter::push(char c, double time) {
  if (pending_.empty()) firstTime_ = time;
  lastTime_ = time;
  pending_.push_back(c);
}

void FrameSplitter::close(std::vector<BusPiece>& out) {
  if (pending_.empty()) return;
  BusPiece piece;
  piece.time = firstTime_;
  piece.endTime = lastTime_;
  piece.bytes = std::move(pending_);
  pending_.clear();
  piece.kind = piece.bytes.find(static_cast<char>(busJammer)) != std::string::npos
                   ? PieceKind::Collision
                   : PieceKind::Fragment;
  out.push_back(std::move(piece));
  state_ = State::Outside;
}

void FrameSplitter::closeFrame(std::vector<BusPiece>& out) {
  // pending_ holds the preamble, to, from, body and the end byte.
  std::string_view inner = std::string_view(pending_).substr(bodyStart_);
  inner.remove_suffix(1);
  if (inner.size() < 3) {
    close(out);
    return;
  }
  BusPiece piece;
  piece.time = firstTime_;
  piece.endTime = lastTime_;
  piece.frame.to = byteAt(inner, 0);
  piece.frame.from = byteAt(inner, 1);
  piece.frame.body = std::string(inner.substr(2));
  bool jammed = piece.frame.to == busJammer || piece.frame.from == busJammer ||
                piece.frame.command() == busJammer;
  piece.kind = jammed ? PieceKind::Collision : PieceKind::Frame;
  if (jammed) piece.frame = {};
  piece.bytes = std::move(pending_);
  pending_.clear();
  state_ = State::Outside;
  out.push_back(std::move(piece));
}

void FrameSplitter::add(std::uint8_t byte, double time, std::vector<BusPiece>& out) {
  char c = static_cast<char>(byte);
  switch (state_) {
    case State::Outside:
    case State::Jam:
      if (byte == kPre) {
        close(out);
        state_ = State::OnePreamble;
      } else if (byte == busJammer) {
        if (state_ != State::Jam) close(out);
        state_ = State::Jam;
      } else if (state_ == State::Jam) {
        close(out);
      }
      if (pending_.size() >= maxStrayPiece) {
        // A long stray run goes on in pieces of the same kind.
        State kind = state_;
        close(out);
        state_ = kind;
      }
      push(c, time);
      return;
    case State::OnePreamble:
      push(c, time);
      state_ = byte == kPre ? State::Preamble : State::Outside;
      return;
    case State::Preamble:
      if (byte == kPre && pending_.size() >= maxStrayPiece) {
        // A run of preambles that never comes to a frame goes on in stray pieces too; its last
        // byte stays, with this one the preamble of the frame that may follow.
        BusPiece piece;
        piece.bytes = pending_.substr(0, pending_.size() - 1);
        piece.time = firstTime_;
        piece.endTime = lastTime_;
        out.push_back(std::move(piece));
        pending_.erase(0, pending_.size() - 1);
        firstTime_ = lastTime_;
      }
      push(c, time);
      if (byte == kEnd) {
        close(out);
      } else if (byte != kPre) {
        bodyStart_ = pending_.size() - 1;
        state_ = State::Body;
      }
      return;
    case State::Body:
      if (byte == kPre) {
        // A new frame starts before this one ended: this one was cut short.
        close(out);
        push(c, time);
        state_ = State::OnePreamble;
        return;
      }
      push(c, time);
      if (byte == kEnd) {
        closeFrame(out);
      } else if (pending_.size() - bodyStart_ > maxFrameBody + 2) {
        close(out);
      }
      return;
  }
}

std::vector<BusPiece> FrameSplitter::feed(std::string_view bytes, double time) {
  std::vector<BusPiece> out;
  for (char c : bytes) add(static_cast<std::uint8_t>(c), time, out);
  return out;
}

std::optional<BusPiece> FrameSplitter::finish() {
  std::vector<BusPiece> out;
  close(out);
  if (out.empty()) return std::nullopt;
  return out.front();
}

std::vector<BusPiece> splitBus(std::string_view bytes) {
  return splitBus(std::vector<Arrival>{Arrival{0, std::string(bytes)}});
}

std::vector<BusPiece> splitBus(const std::vector<Arrival>& arrivals) {
  FrameSplitter splitter;
  std::vector<BusPiece> pieces;
  for (const Arrival& a : arrivals)
    for (BusPiece& p : splitter.feed(a.bytes, a.time)) pieces.push_back(std::move(p));
  if (auto last = splitter.finish()) pieces.push_back(std::move(*last));
  return pieces;
}

std::string addressText(std::uint8_t address) {
  static const char digits[] = "0123456789ABCDEF";
  return {digits[address >> 4], digits[address & 15], 'h'};
}

// ---- texts

std::optional<std::string> bytesOfHex(std::string_view text) {
  auto value = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) return std::nullopt;
    int high = value(text[i]), low = value(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    if (i + 2 < text.size() && text[i + 2] != ' ') return std::nullopt;
    out.push_back(static_cast<char>(high * 16 + low));
    i += 2;
  }
  return out;
}

std::optional<std::string> kHzOfBcd(std::string_view data) {
  if (data.size() != 4 && data.size() != 5) return std::nullopt;
  std::optional<std::uint64_t> hz = bcdValue(data);
  if (!hz) return std::nullopt;
  return exactKHzText(*hz);
}

// "from another address 04h: " for a sender that is neither the program nor the radio.
static std::string addressPrefix(const CivFrame& frame, std::uint8_t radio) {
  std::string prefix;
  if (!isController(frame.from) && frame.from != radio) {
    prefix = "from another address " + addressText(frame.from) + ": ";
  } else if (!isController(frame.to) && frame.to != radio && frame.to != busEveryone) {
    prefix = "to another address " + addressText(frame.to) + ": ";
  }
  return prefix;
}

std::string describeFrame(const CivFrame& frame, std::uint8_t radio) {
  return addressPrefix(frame, radio) + commandText(frame);
}

std::string frameName(const CivFrame& frame, std::uint8_t radio) {
  return addressPrefix(frame, radio) + commandName(frame);
}

std::string describePiece(const BusPiece& piece, std::uint8_t radio) {
  switch (piece.kind) {
    case PieceKind::Frame: return describeFrame(piece.frame, radio);
    case PieceKind::Collision: return "collision (FC)";
    case PieceKind::Fragment: break;
  }
  return "fragment";
}

bool isReadCommand(std::uint8_t command) {
  return command == civ::ReadFrequency || command == civ::ReadMode;
}

bool isAnswer(const CivFrame& frame) {
  std::uint8_t c = frame.command();
  if (c == busOk || c == busRefused) return true;
  return isReadCommand(c) && !frame.data().empty();
}

bool expectsAnswer(const CivFrame& frame) { return !isAnswer(frame) && frame.to != busEveryone; }

bool answers(const CivFrame& answer, const CivFrame& request) {
  if (answer.from != request.to || answer.to != request.from) return false;
  if (isAnswer(request) || !isAnswer(answer)) return false;
  std::uint8_t c = answer.command();
  if (c == busRefused) return true;
  if (isReadCommand(request.command())) return c == request.command();
  return c == busOk;
}

}  // namespace orvex
