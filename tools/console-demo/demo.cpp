// Draws a known page on the real terminal and shows the text of every key pressed, so the
// terminal front-end can be seen and checked end to end. ESC or Q ends it.

#include <string>

#include "platform/console.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/process_exit.h"

namespace orvex {
namespace {

constexpr int kKeyRow = 22;

// A key as the old programs printed it: "0;72" for an extended key, else its code and character.
std::string keyText(const std::string& key) {
  if (key.size() == 2 && key[0] == '\0')
    return "0;" + std::to_string(static_cast<unsigned char>(key[1]));
  const auto code = static_cast<unsigned char>(key[0]);
  std::string text = std::to_string(code);
  if (code >= 32) text += std::string(" '") + key + "'";
  return text;
}

void put(Console& console, int row, int column, std::uint8_t character, int fg, int bg) {
  console.video().setCell(0, row, column, {character, attribute(fg, bg)});
}

void drawBox(Console& console, int top, int left, int bottom, int right) {
  constexpr int fg = 11, bg = 0;
  put(console, top, left, 0xC9, fg, bg);
  put(console, top, right, 0xBB, fg, bg);
  put(console, bottom, left, 0xC8, fg, bg);
  put(console, bottom, right, 0xBC, fg, bg);
  for (int c = left + 1; c < right; ++c) {
    put(console, top, c, 0xCD, fg, bg);
    put(console, bottom, c, 0xCD, fg, bg);
  }
  for (int r = top + 1; r < bottom; ++r) {
    put(console, r, left, 0xBA, fg, bg);
    put(console, r, right, 0xBA, fg, bg);
  }
}

void drawPage(Console& console) {
  console.setTextMode();

  console.setColors(14, 1);
  console.locate(1, 1);
  console.print(std::string(80, ' '));
  console.locate(1, 30);
  console.print("ORVEX CONSOLE DEMO");

  drawBox(console, 3, 2, 12, 39);
  console.setColors(15, 0);
  console.locate(4, 4);
  console.print("Box drawing and code page 437");
  console.setColors(7, 0);
  console.locate(6, 4);
  console.print("\xDA\xC4\xC4\xC2\xC4\xC4\xBF  \xB0\xB1\xB2\xDB  \x03\x04\x05\x06  \x82t\x82");
  console.locate(7, 4);
  console.print("\xB3  \xB3  \xB3  \xDC\xDF\xDD\xDE  \xE3\xE4\xE6\xF8  \x9C\xAB\xF1");
  console.locate(8, 4);
  console.print("\xC0\xC4\xC4\xC1\xC4\xC4\xD9  \x18\x19\x1A\x1B");
  console.locate(10, 4);
  console.print("Page 0, written to the terminal.");

  // All 256 characters, 32 to a row.
  console.setColors(15, 0);
  console.locate(3, 45);
  console.print("Every character, 0 to 255");
  for (int b = 0; b < 256; ++b)
    put(console, 4 + b / 32, 45 + b % 32, static_cast<std::uint8_t>(b), 7, 0);

  console.setColors(15, 0);
  console.locate(14, 2);
  console.print("Colours:");
  for (int colour = 0; colour < 16; ++colour) {
    const char digit = "0123456789ABCDEF"[colour];
    console.setColors(colour < 8 ? 15 : 0, colour);
    console.locate(15, 2 + colour * 4);
    console.print(std::string(" ") + digit + "  ");
    console.setColors(colour, 0);
    console.locate(16, 2 + colour * 4);
    console.print(std::string("Fg") + digit + " ");
  }
  console.setColors(7, 0);
  console.locate(16, 2);
  console.print("Fg0");  // black on black is kept readable: it is the label of the row

  console.setColors(10, 0);
  console.locate(19, 2);
  console.print("Press keys to see their texts. B rings the bell. ESC or Q ends.");
  console.setColors(7, 0);
  console.locate(kKeyRow, 2);
  console.print("Last key: (none)");
}

void showKey(Console& console, const std::string& key) {
  console.setColors(7, 0);
  console.locate(kKeyRow, 12);
  console.print(std::string(30, ' '));
  console.setColors(15, 4);
  console.locate(kKeyRow, 12);
  console.print(keyText(key));
}

RunOutcome run() {
  // The demo never opens a serial port, so it does not probe the machine's own for a UART.
  TermiosPortConfig ports;
  ports.fallback1 = ports.fallback2 = "";
  LinuxPlatform platform(ports);
  Console& console = platform.console;
  drawPage(console);
  for (;;) {
    const std::string key = console.inkey();
    if (key.empty()) {
      platform.pollPoint.wait(kNoDeadline);
      continue;
    }
    if (key == "\x1b" || upperCase(key) == "Q") return {0, {}};
    if (upperCase(key) == "B") console.tone(2500, 1);
    showKey(console, key);
  }
}

}  // namespace
}  // namespace orvex

int main() { return orvex::runToExit("console-demo", orvex::run); }
