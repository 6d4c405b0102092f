#include "civ/frame_reading.h"

#include <array>

#include "civ/codes.h"

namespace orvex {

namespace {

constexpr std::uint8_t kPre = framePreamble;
constexpr std::uint8_t kEnd = frameEnd;

std::uint8_t byteAt(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

std::string addressName(std::uint8_t address) {
  static const char digits[] = "0123456789ABCDEF";
  return {digits[address >> 4], digits[address & 15], 'h'};
}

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
    case 0x00: return "transceive frequency " + frequencyPart(data);
    case 0x01: return "transceive mode " + modeName(data);
    case 0x03: return data.empty() ? "read frequency" : "reply frequency " + frequencyPart(data);
    case 0x04: return data.empty() ? "read mode" : "reply mode " + modeName(data);
    case 0x05: return "set frequency " + frequencyPart(data);
    case 0x06: return "set mode " + modeName(data);
    case 0x07:
      if (data.size() == 1 && byteAt(data, 0) <= 1) return byteAt(data, 0) ? "VFO B" : "VFO A";
      break;
    case 0x08:
      if (data.empty()) return "memory mode";
      if (data.size() == 1 && bcd(byteAt(data, 0)))
        return "select memory " +
               std::to_string((byteAt(data, 0) >> 4) * 10 + (byteAt(data, 0) & 15));
      break;
    case 0x09:
      if (data.empty()) return "write memory";
      break;
    case 0x0A:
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
    case 0x00: return "transceive frequency";
    case 0x01: return "transceive mode";
    case 0x03: return values ? "reply frequency" : "read frequency";
    case 0x04: return values ? "reply mode" : "read mode";
    case 0x05: return "set frequency";
    case 0x06: return "set mode";
    case 0x07: return "select VFO";
    case 0x08: return values ? "select memory" : "memory mode";
    case 0x09: return "write memory";
    case 0x0A: return "memory to VFO";
    case busOk: return "ok (FB)";
    case busRefused: return "refused (FA)";
    default: return "command " + hexText(frame.body.substr(0, 1));
  }
}

bool isController(std::uint8_t address) { return address == controllerAddress; }
bool isRadio(std::uint8_t address) { return address == radioAddress; }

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

// ---- the splitter

void FrameSplitter::close(std::vector<BusPiece>& out) {
  if (pending_.empty()) return;
  BusPiece piece;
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

void FrameSplitter::add(std::uint8_t byte, std::vector<BusPiece>& out) {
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
      pending_.push_back(c);
      return;
    case State::OnePreamble:
      pending_.push_back(c);
      state_ = byte == kPre ? State::Preamble : State::Outside;
      return;
    case State::Preamble:
      pending_.push_back(c);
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
        pending_.push_back(c);
        state_ = State::OnePreamble;
        return;
      }
      pending_.push_back(c);
      if (byte == kEnd) {
        closeFrame(out);
      } else if (pending_.size() - bodyStart_ > maxFrameBody + 2) {
        close(out);
      }
      return;
  }
}

std::vector<BusPiece> FrameSplitter::feed(std::string_view bytes) {
  std::vector<BusPiece> out;
  for (char c : bytes) add(static_cast<std::uint8_t>(c), out);
  return out;
}

std::optional<BusPiece> FrameSplitter::finish() {
  std::vector<BusPiece> out;
  close(out);
  if (out.empty()) return std::nullopt;
  return out.front();
}

std::vector<BusPiece> splitBus(std::string_view bytes) {
  FrameSplitter splitter;
  std::vector<BusPiece> pieces = splitter.feed(bytes);
  if (auto last = splitter.finish()) pieces.push_back(std::move(*last));
  return pieces;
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
  std::uint64_t hz = 0;
  for (std::size_t i = data.size(); i-- > 0;) {
    std::uint8_t b = byteAt(data, i);
    if (!bcd(b)) return std::nullopt;
    hz = hz * 100 + (b >> 4) * 10 + (b & 15);
  }
  return exactKHzText(hz);
}

// "from another address 04h: " for a sender that is neither the program nor the radio.
static std::string addressPrefix(const CivFrame& frame) {
  std::string prefix;
  if (!isController(frame.from) && !isRadio(frame.from)) {
    prefix = "from another address " + addressName(frame.from) + ": ";
  } else if (!isController(frame.to) && !isRadio(frame.to) && frame.to != busEveryone) {
    prefix = "to another address " + addressName(frame.to) + ": ";
  }
  return prefix;
}

std::string describeFrame(const CivFrame& frame) {
  return addressPrefix(frame) + commandText(frame);
}

std::string frameName(const CivFrame& frame) { return addressPrefix(frame) + commandName(frame); }

std::string describePiece(const BusPiece& piece) {
  switch (piece.kind) {
    case PieceKind::Frame: return describeFrame(piece.frame);
    case PieceKind::Collision: return "collision (FC)";
    case PieceKind::Fragment: break;
  }
  return "fragment";
}

bool isReadCommand(std::uint8_t command) { return command == 0x03 || command == 0x04; }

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
