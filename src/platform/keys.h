#pragma once
// Key texts as the program sees them: "" for no key, one character for an ordinary key, a zero
// byte and the PC scan code for an extended key.

#include <optional>
#include <string>

namespace orvex {

namespace scan {
inline constexpr unsigned char F1 = 59, F2 = 60, F3 = 61, F4 = 62, F5 = 63, F6 = 64, F7 = 65,
                               F8 = 66, F9 = 67, F10 = 68;
inline constexpr unsigned char Home = 71, Up = 72, PageUp = 73, Left = 75, Right = 77, End = 79,
                               Down = 80, PageDown = 81, Insert = 82, Delete = 83;
}  // namespace scan

inline std::string extendedKey(unsigned char scanCode) {
  return std::string(1, '\0') + static_cast<char>(scanCode);
}

inline constexpr char kEscape = 27;
inline constexpr char kEnter = 13;
inline constexpr char kBackspace = 8;

// Upper-case a to z only; every other byte is left as it is.
std::string upperCase(std::string text);

// Where keys come from: the terminal, or a script in tests.
class KeySource {
 public:
  virtual ~KeySource() = default;
  // The next key, if one is waiting; never waits.
  virtual std::optional<std::string> takeKey() = 0;
  // On: the terminal's signal keys (Ctrl+C, Ctrl+Z, Ctrl+\) signal the program. Off: they come
  // in as the keys 3, 26 and 28 like any other. Only a real terminal has such keys.
  virtual void setKeyboardSignals(bool on) { (void)on; }
};

}  // namespace orvex
