// Code page 437 both ways: the glyph of every screen byte and the byte of every typed character.
#include "platform/linux/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace orvex {
namespace {

// The whole code page, row by row, written out from the PC's character chart: byte 0 blank,
// 1 to 31 and 127 the pictures, 255 the no-break space.
constexpr std::u32string_view kChart[16] = {
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼",       // 0x00
    U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼",       // 0x10
    U" !\"#$%&'()*+,-./",      // 0x20
    U"0123456789:;<=>?",       // 0x30
    U"@ABCDEFGHIJKLMNO",       // 0x40
    U"PQRSTUVWXYZ[\\]^_",      // 0x50
    U"`abcdefghijklmno",       // 0x60
    U"pqrstuvwxyz{|}~⌂",       // 0x70
    U"ÇüéâäàåçêëèïîìÄÅ",       // 0x80
    U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",       // 0x90
    U"áíóúñÑªº¿⌐¬½¼¡«»",       // 0xA0
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",       // 0xB0
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧",       // 0xC0
    U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",       // 0xD0
    U"αßΓπΣσµτΦΘΩδ∞φε∩",       // 0xE0
    U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",  // 0xF0
};

TEST(Cp437, EveryByteShowsItsGlyphFromTheChart) {
  for (int b = 0; b < 256; ++b) {
    const char32_t expected = kChart[b / 16].at(b % 16);
    EXPECT_EQ(cp437ToUnicode(static_cast<std::uint8_t>(b)), expected)
        << "byte 0x" << std::hex << b << " should be U+" << static_cast<long>(expected);
    if (b != 0) {
      EXPECT_EQ(unicodeToCp437(expected), std::optional<std::uint8_t>(b)) << "byte " << b;
    }
  }
}

TEST(Cp437, KnownGlyphs) {
  struct Known {
    std::uint8_t byte;
    char32_t glyph;
  };
  const Known known[] = {
      {0x00, U' '},      {0x01, U'\u263A'}, {0x03, U'\u2665'}, {0x0D, U'\u266A'}, {0x1A, U'\u2192'},
      {0x1F, U'\u25BC'}, {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'},
      {0x80, U'\u00C7'}, {0x9E, U'\u20A7'}, {0xB0, U'\u2591'}, {0xB3, U'\u2502'}, {0xC4, U'\u2500'},
      {0xC9, U'\u2554'}, {0xCD, U'\u2550'}, {0xDB, U'\u2588'}, {0xE1, U'\u00DF'}, {0xE3, U'\u03C0'},
      {0xF8, U'\u00B0'}, {0xFE, U'\u25A0'}, {0xFF, U'\u00A0'},
  };
  for (const Known& k : known) EXPECT_EQ(cp437ToUnicode(k.byte), k.glyph) << "byte " << int(k.byte);
}

TEST(Cp437, EveryByteButZeroComesBackFromItsGlyph) {
  std::set<char32_t> glyphs;
  for (int b = 1; b < 256; ++b) {
    const char32_t glyph = cp437ToUnicode(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(glyphs.insert(glyph).second) << "glyph of byte " << b << " used twice";
    EXPECT_EQ(unicodeToCp437(glyph), std::optional<std::uint8_t>(b)) << "byte " << b;
  }
}

TEST(Cp437, CharactersOutsideTheCodePage) {
  for (char32_t cp : {U'\0', U'\x1b', U'\x7f', U'\u20AC', U'\u00C0', U'\U0001F600', U'\uFFFF'})
    EXPECT_EQ(unicodeToCp437(cp), std::nullopt) << "U+" << std::hex << static_cast<long>(cp);
}

TEST(Cp437, Utf8OfEachLength) {
  EXPECT_EQ(utf8(U'A'), "A");
  EXPECT_EQ(utf8(U'\u00E9'), "\xc3\xa9");
  EXPECT_EQ(utf8(U'\u2554'), "\xe2\x95\x94");
  EXPECT_EQ(utf8(U'\U0001F600'), "\xf0\x9f\x98\x80");
}

}  // namespace
}  // namespace orvex
