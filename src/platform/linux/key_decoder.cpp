#include "platform/linux/key_decoder.h"

#include "platform/keys.h"
#include "platform/linux/cp437.h"
#include "platform/poll_point.h"
#include "platform/utf8.h"

namespace orvex {

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr std::size_t kLongestSequence = 32;  // anything longer is noise, not a key

bool isFinal(unsigned char b) { return b >= 0x40 && b <= 0x7E; }
bool isParameter(unsigned char b) { return b >= 0x20 && b <= 0x3F; }

// The first number of a parameter text such as "15;2"; `fallback` when it has none.
int firstParameter(std::string_view params, int fallback) {
  int value = 0;
  bool any = false;
  for (char c : params) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    any = true;
    if (value > 1000) break;
  }
  return any ? value : fallback;
}

// Letter finals shared by CSI and SS3 ("ESC [ A", "ESC O A", "ESC [ 1 ; 5 A").
int scanForLetter(unsigned char final) {
  switch (final) {
    case 'A': return scan::Up;
    case 'B': return scan::Down;
    case 'C': return scan::Right;
    case 'D': return scan::Left;
    case 'H': return scan::Home;
    case 'F': return scan::End;
    case 'P': return scan::F1;
    case 'Q': return scan::F2;
    case 'R': return scan::F3;
    case 'S': return scan::F4;
    default: return 0;
  }
}

// "ESC [ n ~" keys of the VT220 family.
int scanForTilde(int n) {
  switch (n) {
    case 1:
    case 7: return scan::Home;
    case 2: return scan::Insert;
    case 3: return scan::Delete;
    case 4:
    case 8: return scan::End;
    case 5: return scan::PageUp;
    case 6: return scan::PageDown;
    case 11: return scan::F1;
    case 12: return scan::F2;
    case 13: return scan::F3;
    case 14: return scan::F4;
    case 15: return scan::F5;
    case 17: return scan::F6;
    case 18: return scan::F7;
    case 19: return scan::F8;
    case 20: return scan::F9;
    case 21: return scan::F10;
    default: return 0;
  }
}

// The PC scan code of Alt with a letter, either case; 0 for any other byte.
int altScan(unsigned char b) {
  // Scan codes of A to Z, in the order of the PC keyboard's rows.
  static constexpr unsigned char kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                 36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                 31, 20, 22, 47, 17, 45, 21, 44};
  if (b >= 'a' && b <= 'z') return kLetters[b - 'a'];
  if (b >= 'A' && b <= 'Z') return kLetters[b - 'A'];
  return 0;
}

}  // namespace

void KeyDecoder::feed(std::string_view bytes, double now) {
  flush(now);  // what was unfinished before a pause is settled before the new bytes count
  for (char c : bytes) take(static_cast<unsigned char>(c));
  lastByte_ = now;
}

void KeyDecoder::flush(double now) {
  if (!pending_.empty() && now >= deadline()) settle();
}

double KeyDecoder::deadline() const {
  return pending_.empty() ? kNoDeadline : lastByte_ + kEscapeWait;
}

std::optional<std::string> KeyDecoder::takeKey() {
  if (keys_.empty()) return std::nullopt;
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void KeyDecoder::take(unsigned char b) {
  if (pending_.empty()) {
    if (b == kEsc) {
      pending_ = static_cast<char>(b);
    } else if (b < 0x80) {
      plain(b);
    } else if (std::size_t length = utf8LengthOfLead(b)) {
      pending_ = static_cast<char>(b);
      utf8Length_ = static_cast<int>(length);
    }  // a stray continuation or invalid lead byte is dropped
    return;
  }
  if (static_cast<unsigned char>(pending_[0]) == kEsc)
    escapeByte(b);
  else
    utf8Byte(b);
}

void KeyDecoder::plain(unsigned char b) {
  switch (b) {
    case 0x00: return;                                 // NUL would read as half an extended key
    case '\r': keys_.emplace_back(1, kEnter); return;  // Ctrl+J (LF) stays a key of its own
    case 0x7F:
    case 0x08: keys_.emplace_back(1, kBackspace); return;
    default: keys_.emplace_back(1, static_cast<char>(b));
  }
}

void KeyDecoder::escapeByte(unsigned char b) {
  if (pending_.size() == 1) {
    if (b == '[' || b == 'O') {
      pending_ += static_cast<char>(b);
      return;
    }
    pending_.clear();
    // Alt with a letter: the PC's extended key for it.
    if (int code = altScan(b)) {
      emitScan(static_cast<unsigned char>(code));
      return;
    }
    // ESC before another key (Escape typed twice, Alt with anything else): Escape, then the key
    // on its own.
    keys_.emplace_back(1, kEscape);
    take(b);
    return;
  }
  // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
  if (pending_ == "\x1b[" && b == '[') {
    pending_ += static_cast<char>(b);
    return;
  }
  if (isFinal(b)) {
    pending_ += static_cast<char>(b);
    finishSequence();
    return;
  }
  if (isParameter(b) && pending_.size() < kLongestSequence) {
    pending_ += static_cast<char>(b);
    return;
  }
  // A control byte inside a sequence: the sequence was broken off; drop it, keep the byte.
  pending_.clear();
  take(b);
}

void KeyDecoder::finishSequence() {
  const std::string seq = pending_;
  pending_.clear();
  const unsigned char final = static_cast<unsigned char>(seq.back());
  const char introducer = seq[1];
  std::string_view params(seq.data() + 2, seq.size() - 3);

  if (introducer == '[' && !params.empty() && params[0] == '[') {
    if (params.size() == 1 && final >= 'A' && final <= 'E') emitScan(scan::F1 + (final - 'A'));
    return;
  }
  // Private sequences ("ESC [ < ...", "ESC [ ? ...") are reports, not keys.
  if (!params.empty() &&
      (params[0] == '<' || params[0] == '=' || params[0] == '>' || params[0] == '?'))
    return;

  if (introducer == '[' && final == '~') {
    if (int code = scanForTilde(firstParameter(params, 0))) emitScan(code);
    return;
  }
  if (int code = scanForLetter(final)) {
    emitScan(code);
    return;
  }
  if (introducer == 'O') {
    // The keypad in application mode.
    if (final == 'M') {
      keys_.emplace_back(1, kEnter);
    } else if (final >= 'p' && final <= 'y') {
      keys_.emplace_back(1, static_cast<char>('0' + (final - 'p')));
    } else {
      static constexpr std::string_view kOperators = "*+,-./";  // 'j' to 'o'
      if (final >= 'j' && final <= 'o') keys_.emplace_back(1, kOperators[final - 'j']);
    }
  }
  // Any other sequence names a key the program has no use for.
}

void KeyDecoder::utf8Byte(unsigned char b) {
  if ((b & 0xC0) != 0x80) {
    // The character was cut short: drop it and take the byte afresh.
    pending_.clear();
    take(b);
    return;
  }
  pending_ += static_cast<char>(b);
  if (static_cast<int>(pending_.size()) < utf8Length_) return;

  std::optional<Utf8Char> c = utf8CharAt(pending_);
  pending_.clear();
  if (!c) return;  // an overlong form or no character at all
  if (auto byte = unicodeToCp437(c->codePoint)) keys_.emplace_back(1, static_cast<char>(*byte));
}

void KeyDecoder::settle() {
  const std::string rest = pending_;
  pending_.clear();
  if (static_cast<unsigned char>(rest[0]) != kEsc) return;  // half a UTF-8 character: dropped
  // ESC O, the start of a keypad sequence, left alone: Alt with the letter O.
  if (rest == "\x1bO") {
    emitScan(static_cast<unsigned char>(altScan('O')));
    return;
  }
  // ESC and what followed it were typed as keys of their own.
  keys_.emplace_back(1, kEscape);
  for (std::size_t i = 1; i < rest.size(); ++i) plain(static_cast<unsigned char>(rest[i]));
}

void KeyDecoder::emitScan(unsigned char code) { keys_.push_back(extendedKey(code)); }

}  // namespace orvex
