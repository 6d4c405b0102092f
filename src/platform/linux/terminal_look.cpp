#include "platform/linux/terminal_look.h"

namespace orvex {

int terminalColour(int pc) {
  // The PC puts blue at bit 0 and red at bit 2; ANSI the other way round.
  static constexpr int kBase[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kBase[pc & 7] + (pc & 8);
}

CellColours cellColours(std::uint8_t attribute, ColourDepth depth) {
  const int fg = attribute & 15;
  const int bg = (attribute >> 4) & 15;
  CellColours look;
  switch (depth) {
    case ColourDepth::Sixteen:
      look.foreground = terminalColour(fg);
      look.background = terminalColour(bg);
      break;
    case ColourDepth::Eight:
      look.foreground = terminalColour(fg & 7);
      look.background = terminalColour(bg & 7);
      look.bold = (fg & 8) != 0;
      break;
    case ColourDepth::None:
      // Text on any background but black shows as reverse video.
      look.bold = (fg & 8) != 0;
      look.reverse = (bg & 7) != 0;
      break;
  }
  return look;
}

CellColours monochromeLook(std::uint8_t attribute) {
  CellColours look;
  look.coloured = false;
  const int shown = attribute & 0x77;  // without intensity and blink
  if (shown == 0x00) {
    look.blank = true;
  } else if (shown == 0x70) {
    look.reverse = true;
  } else {
    look.underline = (attribute & 0x07) == 0x01;
    look.bold = (attribute & 0x08) != 0;
  }
  return look;
}

int boxArms(std::uint8_t byte) {
  constexpr int U = kArmUp, D = kArmDown, L = kArmLeft, R = kArmRight;
  // 0xB3 to 0xDA, single and double lines alike.
  static constexpr int kArms[] = {
      U | D,     U | D | L,     U | D | L,     U | D | L, D | L,         D | L,     U | D | L,
      U | D,     D | L,         U | L,         U | L,     U | L,         D | L,     U | R,
      U | L | R, D | L | R,     U | D | R,     L | R,     U | D | L | R, U | D | R, U | D | R,
      U | R,     D | R,         U | L | R,     D | L | R, U | D | R,     L | R,     U | D | L | R,
      U | L | R, U | L | R,     D | L | R,     D | L | R, U | R,         U | R,     D | R,
      D | R,     U | D | L | R, U | D | L | R, U | L,     D | R};
  static_assert(sizeof kArms / sizeof kArms[0] == 0xDA - 0xB3 + 1);
  if (byte < 0xB3 || byte > 0xDA) return 0;
  return kArms[byte - 0xB3];
}

char asciiStandIn(std::uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) return static_cast<char>(byte);
  if (byte == 0 || byte == 0xFF) return ' ';
  if (int arms = boxArms(byte)) {
    if (arms == (kArmUp | kArmDown)) return '|';
    if (arms == (kArmLeft | kArmRight)) return '-';
    return '+';
  }
  if ((byte >= 0xB0 && byte <= 0xB2) || (byte >= 0xDB && byte <= 0xDF)) return '#';
  switch (byte) {
    case 0x18:
    case 0x1E: return '^';
    case 0x19:
    case 0x1F: return 'v';
    case 0x1A:
    case 0x10: return '>';
    case 0x1B:
    case 0x11: return '<';
    case 0x07:
    case 0xF9:
    case 0xFA: return '.';
    case 0xFE: return '#';
    default: break;
  }
  // Accented letters of 0x80 to 0xA5 as their plain letters.
  static constexpr char kLetters[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounN";
  if (byte >= 0x80 && byte <= 0xA5) return kLetters[byte - 0x80];
  return '?';
}

}  // namespace orvex
