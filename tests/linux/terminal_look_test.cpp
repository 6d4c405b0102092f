// Cell colours on terminals of 16, 8 and no colours, and the stand-ins for terminals without
// Unicode.
#include "platform/linux/terminal_look.h"

#include <gtest/gtest.h>

namespace orvex {
namespace {

TEST(TerminalLook, PcPaletteToTerminalColours) {
  // black blue green cyan red magenta brown grey, then the bright ones
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(terminalColour(pc), expected[pc]) << "colour " << pc;
}

TEST(TerminalLook, CellColoursByDepth) {
  struct Case {
    std::uint8_t attribute;
    ColourDepth depth;
    CellColours look;
  };
  const Case cases[] = {
      // yellow (14) on blue (1)
      {0x1E, ColourDepth::Sixteen, {11, 4, false, false}},
      {0x1E, ColourDepth::Eight, {3, 4, true, false}},
      {0x1E, ColourDepth::None, {7, 0, true, true}},
      // light grey on black: plain text everywhere
      {0x07, ColourDepth::Sixteen, {7, 0, false, false}},
      {0x07, ColourDepth::Eight, {7, 0, false, false}},
      {0x07, ColourDepth::None, {7, 0, false, false}},
      // black on light grey, the usual highlight bar
      {0x70, ColourDepth::Eight, {0, 7, false, false}},
      {0x70, ColourDepth::None, {7, 0, false, true}},
      // bright background: kept with 16 colours, its dark half with 8
      {0xC4, ColourDepth::Sixteen, {1, 9, false, false}},
      {0xC4, ColourDepth::Eight, {1, 1, false, false}},
      // dark grey on black: bold black with 8 colours
      {0x08, ColourDepth::Eight, {0, 0, true, false}},
  };
  for (const Case& c : cases) {
    const CellColours got = cellColours(c.attribute, c.depth);
    EXPECT_EQ(got, c.look) << "attribute " << int(c.attribute) << " depth " << int(c.depth)
                           << ": got " << got.foreground << "/" << got.background << " bold "
                           << got.bold << " reverse " << got.reverse;
  }
}

// A monochrome screen has no colours, only these looks: whatever the terminal's depth, no colour
// is used, and 0x01, blue on a colour screen, is underlined text.
TEST(TerminalLook, MonochromeAttributes) {
  struct Case {
    std::uint8_t attribute;
    bool bold, reverse, underline, blank;
  } cases[] = {
      {0x07, false, false, false, false}, {0x0F, true, false, false, false},
      {0x01, false, false, true, false},  {0x09, true, false, true, false},
      {0x70, false, true, false, false},  {0xF0, false, true, false, false},
      {0x00, false, false, false, true},  {0x08, false, false, false, true},
      {0x88, false, false, false, true},  {0x17, false, false, false, false},
      {0x71, false, false, true, false},  {0x02, false, false, false, false},
  };
  for (const Case& c : cases) {
    const CellColours got = monochromeLook(c.attribute);
    SCOPED_TRACE(int(c.attribute));
    EXPECT_EQ(got.bold, c.bold);
    EXPECT_EQ(got.reverse, c.reverse);
    EXPECT_EQ(got.underline, c.underline);
    EXPECT_EQ(got.blank, c.blank);
    EXPECT_FALSE(got.coloured);
  }
}

TEST(TerminalLook, BoxDrawingArms) {
  struct Case {
    std::uint8_t byte;
    int arms;
  };
  const Case cases[] = {
      {0xB3, kArmUp | kArmDown},
      {0xBA, kArmUp | kArmDown},
      {0xC4, kArmLeft | kArmRight},
      {0xCD, kArmLeft | kArmRight},
      {0xDA, kArmDown | kArmRight},
      {0xC9, kArmDown | kArmRight},
      {0xBF, kArmDown | kArmLeft},
      {0xBB, kArmDown | kArmLeft},
      {0xC0, kArmUp | kArmRight},
      {0xC8, kArmUp | kArmRight},
      {0xD9, kArmUp | kArmLeft},
      {0xBC, kArmUp | kArmLeft},
      {0xC3, kArmUp | kArmDown | kArmRight},
      {0xB9, kArmUp | kArmDown | kArmLeft},
      {0xCA, kArmUp | kArmLeft | kArmRight},
      {0xD1, kArmDown | kArmLeft | kArmRight},
      {0xCE, kArmUp | kArmDown | kArmLeft | kArmRight},
      {0xB2, 0},
      {0xDB, 0},
      {'+', 0},
  };
  for (const Case& c : cases) EXPECT_EQ(boxArms(c.byte), c.arms) << "byte " << int(c.byte);
}

TEST(TerminalLook, AsciiStandIns) {
  const std::pair<std::uint8_t, char> cases[] = {
      {'A', 'A'},  {0x00, ' '}, {0xFF, ' '}, {0xC9, '+'}, {0xBA, '|'}, {0xCD, '-'}, {0xB1, '#'},
      {0xDB, '#'}, {0x82, 'e'}, {0x9A, 'U'}, {0xA5, 'N'}, {0x18, '^'}, {0x1A, '>'}, {0xE3, '?'},
  };
  for (auto [byte, standIn] : cases) EXPECT_EQ(asciiStandIn(byte), standIn) << "byte " << int(byte);
}

}  // namespace
}  // namespace orvex
