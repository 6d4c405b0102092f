#pragma once
// Terminal input bytes to key texts. The terminal sends cursor and function keys as escape
// sequences and other characters as UTF-8; the program wants "\0" + PC scan code and CP437 bytes.
// Pure: time comes in with the bytes, so a lone ESC can be told from the start of a sequence.

#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace orvex {

class KeyDecoder {
 public:
  // How long an ESC waits for the rest of a sequence before it counts as the Escape key.
  static constexpr double kEscapeWait = 0.05;

  // Bytes read from the terminal at monotonic time `now`.
  void feed(std::string_view bytes, double now);
  // Settle an unfinished sequence whose wait has run out: a lone ESC becomes the Escape key.
  void flush(double now);
  // When flush() will have something to settle; kNoDeadline when nothing is unfinished.
  double deadline() const;

  // An ESC alone waits for what may follow it: the Escape key or the start of a sequence.
  bool escapePending() const { return pending_.size() == 1 && pending_[0] == '\x1b'; }

  std::optional<std::string> takeKey();
  bool hasKey() const { return !keys_.empty(); }

 private:
  void take(unsigned char byte);
  void plain(unsigned char byte);
  void escapeByte(unsigned char byte);
  void utf8Byte(unsigned char byte);
  void finishSequence();
  void settle();
  void emitScan(unsigned char code);

  std::string pending_;  // an unfinished escape sequence (from ESC) or UTF-8 character
  int utf8Length_ = 0;
  double lastByte_ = 0;
  std::deque<std::string> keys_;
};

}  // namespace orvex
