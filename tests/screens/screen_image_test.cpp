#include "screen_image.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace screens {
namespace {

// A map with the given display and legend whose grid is all '.', except `firstRow` on row 1.
std::string tinyMap(const std::string& display, const std::string& legend,
                    const std::string& firstRow = "") {
  std::string map = "# test map\ndisplay " + display + "\n. 7 0\n" + legend + "grid\n";
  for (int row = 0; row < kRows; ++row) {
    std::string codes(kColumns, '.');
    if (row == 0) codes.replace(0, firstRow.size(), firstRow);
    map += codes + "\n";
  }
  return map;
}

std::uint8_t byteAt(const std::string& image, std::size_t index) {
  return static_cast<std::uint8_t>(image.at(index));
}
// Character and attribute of a cell, row and column from 1.
std::uint8_t charAt(const std::string& image, int row, int column) {
  return byteAt(image, kHeaderBytes + ((row - 1) * kColumns + (column - 1)) * 2);
}
std::uint8_t attrAt(const std::string& image, int row, int column) {
  return byteAt(image, kHeaderBytes + ((row - 1) * kColumns + (column - 1)) * 2 + 1);
}

std::string headerOf(const std::string& image) { return image.substr(0, kHeaderBytes); }

TEST(ScreenImage, HeaderNamesTheDisplaysTextMemory) {
  std::string colour = buildScreenImage("", tinyMap("colour", ""));
  std::string mono = buildScreenImage("", tinyMap("monochrome", ""));
  ASSERT_EQ(colour.size(), 4007u);
  ASSERT_EQ(mono.size(), 4007u);
  EXPECT_EQ(headerOf(colour), std::string("\xFD\x00\xB8\x00\x00\xA0\x0F", 7));
  EXPECT_EQ(headerOf(mono), std::string("\xFD\x00\xB0\x00\x00\xA0\x0F", 7));
}

TEST(ScreenImage, CellsHoldCp437BytesAndAttributes) {
  const std::string text = "╔═A·\nsecond\r\n\n   ░▒▓█\n";
  const std::string map = tinyMap("colour", "k 0 3\nx 14 1\nz 15 15\n", "kxz");
  std::string image = buildScreenImage(text, map);
  EXPECT_EQ(charAt(image, 1, 1), 0xC9);
  EXPECT_EQ(charAt(image, 1, 2), 0xCD);
  EXPECT_EQ(charAt(image, 1, 3), 'A');
  EXPECT_EQ(charAt(image, 1, 4), 0xFA);
  EXPECT_EQ(charAt(image, 1, 5), ' ');  // short lines are filled with blanks
  EXPECT_EQ(charAt(image, 2, 6), 'd');
  EXPECT_EQ(charAt(image, 2, 7), ' ');  // CR of a CR LF line end is no character
  EXPECT_EQ(charAt(image, 4, 4), 0xB0);
  EXPECT_EQ(charAt(image, 4, 7), 0xDB);
  EXPECT_EQ(charAt(image, 25, 80), ' ');
  EXPECT_EQ(attrAt(image, 1, 1), 0x30);  // background * 16 + foreground
  EXPECT_EQ(attrAt(image, 1, 2), 0x1E);
  EXPECT_EQ(attrAt(image, 1, 3), 0xFF);
  EXPECT_EQ(attrAt(image, 1, 4), 0x07);
  EXPECT_EQ(attrAt(image, 25, 80), 0x07);
}

TEST(ScreenImage, FullLinesAndAllRowsFit) {
  std::string text;
  for (int row = 1; row <= kRows; ++row) text += std::string(79, '-') + "║\n";
  std::string image = buildScreenImage(text, tinyMap("colour", ""));
  EXPECT_EQ(charAt(image, 25, 79), '-');
  EXPECT_EQ(charAt(image, 25, 80), 0xBA);
}

TEST(Cp437, EveryByteHasExactlyOneCharacter) {
  std::map<std::uint8_t, char32_t> owner;
  for (char32_t cp = 0; cp < 0x10000; ++cp) {
    std::optional<std::uint8_t> byte = cp437Byte(cp);
    if (!byte) continue;
    EXPECT_FALSE(owner.count(*byte))
        << "byte " << int(*byte) << " from U+" << std::hex << std::uint32_t{owner[*byte]}
        << " and U+" << std::uint32_t{cp};
    owner[*byte] = cp;
  }
  EXPECT_EQ(owner.size(), 255u);  // every byte but 0
  EXPECT_FALSE(owner.count(0));
  const std::pair<char32_t, std::uint8_t> known[] = {
      {U'☺', 0x01}, {U'▼', 0x1F}, {U'⌂', 0x7F}, {U'Ç', 0x80}, {U'ƒ', 0x9F},      {U'»', 0xAF},
      {U'░', 0xB0}, {U'┐', 0xBF}, {U'└', 0xC0}, {U'╧', 0xCF}, {U'▀', 0xDF},      {U'α', 0xE0},
      {U'µ', 0xE6}, {U'∩', 0xEF}, {U'≡', 0xF0}, {U'■', 0xFE}, {U'\u00A0', 0xFF}, {U'~', 0x7E},
  };
  for (auto [cp, byte] : known) {
    EXPECT_EQ(cp437Byte(cp).value_or(0), byte) << "U+" << std::hex << std::uint32_t{cp};
  }
  for (char32_t none : {U'\t', U'\n', U'\x7F', U'€', U'Ā', U'\U0001F4FB'}) {
    EXPECT_FALSE(cp437Byte(none)) << "U+" << std::hex << std::uint32_t{none};
  }
}

struct BadSource {
  const char* what;
  std::string text;
  std::string map;
  std::string source;  // "text" or "map"
  int line;
  int column;
  std::string mentions;
};

TEST(ScreenImage, FaultsNameTheirLineAndColumn) {
  const std::string goodMap = tinyMap("colour", "");
  std::string shortRow = goodMap;
  shortRow.erase(shortRow.find("grid\n") + 5, 1);
  const BadSource cases[] = {
      {"line too long", "ok\n" + std::string(81, 'x') + "\n", goodMap, "text", 2, 81,
       "81 characters"},
      {"no CP437 byte", "price: 5€\n", goodMap, "text", 1, 9, "U+20AC"},
      {"tab", "a\tb\n", goodMap, "text", 1, 2, "U+0009"},
      {"bad UTF-8", "ab\xC3(\n", goodMap, "text", 1, 3, "UTF-8"},
      {"overlong UTF-8", "\xC0\xAF", goodMap, "text", 1, 1, "UTF-8"},
      {"26 rows", std::string(26, '\n'), goodMap, "text", 26, 1, "25 rows"},
      {"unknown code", "", tinyMap("colour", "", "..q"), "map", 5, 3, "'q'"},
      {"short grid row", "", shortRow, "map", 5, 1, "79"},
      {"missing grid rows", "", goodMap.substr(0, goodMap.size() - 81), "map", 29, 1, "24 rows"},
      {"no display", "", "a 7 0\ngrid\n", "map", 1, 1, "display"},
      {"unknown display", "", tinyMap("ega", ""), "map", 2, 1, "colour or monochrome"},
      {"colour above 15", "", tinyMap("colour", "k 16 0\n"), "map", 4, 1, "0 to 15"},
      {"code twice", "", tinyMap("colour", ". 15 0\n"), "map", 4, 1, "twice"},
      {"colour on monochrome", "", tinyMap("monochrome", "k 14 1\n"), "map", 4, 1, "monochrome"},
      {"text after grid", "", goodMap + "more\n", "map", 30, 1, "after"},
  };
  for (const BadSource& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      buildScreenImage(c.text, c.map);
      ADD_FAILURE() << "accepted";
    } catch (const SourceError& e) {
      EXPECT_EQ(e.source(), c.source);
      EXPECT_EQ(e.line(), c.line);
      EXPECT_EQ(e.column(), c.column);
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << e.what();
    }
  }
}

TEST(ScreenImage, MonochromeAcceptsItsFourAttributes) {
  std::string map = tinyMap("monochrome", "b 15 0\ni 0 7\nu 1 0\n", "biu");
  std::string image = buildScreenImage("", map);
  EXPECT_EQ(attrAt(image, 1, 1), 0x0F);
  EXPECT_EQ(attrAt(image, 1, 2), 0x70);
  EXPECT_EQ(attrAt(image, 1, 3), 0x01);
  EXPECT_EQ(attrAt(image, 1, 4), 0x07);
}

// The shipped sources themselves.
std::string readSource(const std::string& name) {
  std::ifstream in(std::string(ORVEX_SCREEN_SOURCES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

TEST(ShippedScreens, MainScreensLeaveTheWindowRowsBlank) {
  for (const char* map : {"main-colour.map", "main-mono.map"}) {
    SCOPED_TRACE(map);
    std::string image = buildScreenImage(readSource("main.txt"), readSource(map));
    for (int row = 19; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        ASSERT_EQ(charAt(image, row, column), ' ') << row << "," << column;
        ASSERT_EQ(attrAt(image, row, column), 0x07) << row << "," << column;
      }
    }
  }
}

TEST(ShippedScreens, MainScreenShowsEveryCommandKey) {
  std::string text = readSource("main.txt");
  for (char key : std::string("FMSUDWLRTOEVBI#&")) {
    // A key stands alone between blanks, the way the legend shows it.
    EXPECT_NE(text.find(std::string("   ") + key + "   "), std::string::npos) << key;
  }
}

TEST(ShippedScreens, EachDisplayGetsItsOwnAddress) {
  const std::pair<const char*, const char*> images[] = {
      {"title.txt", "title-colour.map"},
      {"main.txt", "main-colour.map"},
      {"title.txt", "title-mono.map"},
      {"main.txt", "main-mono.map"},
  };
  for (auto [text, map] : images) {
    SCOPED_TRACE(map);
    std::string image = buildScreenImage(readSource(text), readSource(map));
    bool mono = std::string(map).find("mono") != std::string::npos;
    EXPECT_EQ(byteAt(image, 2), mono ? 0xB0 : 0xB8);
  }
}

}  // namespace
}  // namespace screens
