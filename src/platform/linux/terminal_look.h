#pragma once
// How a screen cell looks on a terminal that may have 16, 8 or no colours and may lack Unicode.

#include <cstdint>

namespace orvex {

enum class ColourDepth { None, Eight, Sixteen };

// Terminal colour numbers (ANSI order: 0 black, 1 red, 2 green, 3 yellow, 4 blue ...) and the
// attributes that stand in for what the terminal cannot show.
struct CellColours {
  int foreground = 7;
  int background = 0;
  bool bold = false;
  bool reverse = false;
  bool underline = false;
  bool blank = false;    // nothing of the character shows
  bool coloured = true;  // false: the terminal's own colours, whatever the numbers above
  bool operator==(const CellColours&) const = default;
};

// The terminal colour of a PC palette number 0 to 15 (PC order: 0 black, 1 blue, 2 green, 3 cyan,
// 4 red, 5 magenta, 6 brown, 7 light grey, then the bright ones).
int terminalColour(int pcColour);

// attribute: foreground in the low nibble, background in the high nibble.
CellColours cellColours(std::uint8_t attribute, ColourDepth depth);

// The look of an attribute on a monochrome screen, where it names no colours: 0x01 (and 0x09) is
// underlined, 0x70 reverse, 0x00 and 0x08 blank, bit 3 intense; blink and the other background
// bits are passed over. Never coloured.
CellColours monochromeLook(std::uint8_t attribute);

// The lines a CP437 box-drawing character joins, for drawing it with the terminal's line set.
enum BoxArm { kArmUp = 1, kArmDown = 2, kArmLeft = 4, kArmRight = 8 };
int boxArms(std::uint8_t byte);  // 0 when the byte is not a box-drawing character

// A plain ASCII stand-in for a CP437 byte ('?' when nothing is close).
char asciiStandIn(std::uint8_t byte);

}  // namespace orvex
