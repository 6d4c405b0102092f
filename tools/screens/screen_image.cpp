#include "screen_image.h"

#include <array>
#include <cctype>
#include <charconv>
#include <vector>

#include "platform/text_helpers.h"
#include "platform/utf8.h"

namespace screens {

namespace {

// Unicode of the CP437 glyphs 0x01-0x1F and of the upper half 0x80-0xFF, in byte order.
constexpr std::u32string_view kLowGlyphs = U"☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
constexpr std::u32string_view kHighHalf =
    U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»"
    U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
    U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
static_assert(kLowGlyphs.size() == 31);
static_assert(kHighHalf.size() == 128);

constexpr char32_t kHouse = U'⌂';  // byte 0x7F

// One line of a source split into code points; `line` counts from 1.
std::vector<char32_t> decodeUtf8(std::string_view bytes, const char* source, int line) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < bytes.size();) {
    std::optional<orvex::Utf8Char> c = orvex::utf8CharAt(bytes, i);
    if (!c) throw SourceError(source, line, static_cast<int>(out.size()) + 1, "not valid UTF-8");
    out.push_back(c->codePoint);
    i += c->length;
  }
  return out;
}

// The lines of a source without their line ends (LF or CR LF); a final line end opens no line.
std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  return lines;
}

std::string hexCodePoint(char32_t cp) {
  char digits[16];
  auto [end, ec] =
      std::to_chars(digits, digits + sizeof digits, static_cast<unsigned long>(cp), 16);
  std::string hex =
      orvex::upperCased(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  return "U+" + std::string(hex.size() < 4 ? 4 - hex.size() : 0, '0') + hex;
}

// Blank-separated words of a line.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  s = orvex::trimmed(s);
  while (!s.empty()) {
    std::size_t end = s.find_first_of(" \t");
    out.push_back(s.substr(0, end));
    s = orvex::trimmed(s.substr(end == std::string_view::npos ? s.size() : end));
  }
  return out;
}

std::optional<int> colourNumber(std::string_view word) {
  int value = 0;
  auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (ec != std::errc{} || end != word.data() + word.size() || value < 0 || value > 15) {
    return std::nullopt;
  }
  return value;
}

struct ColourMap {
  std::uint16_t segment = 0;
  std::array<std::uint8_t, kRows * kColumns> attributes{};
};

ColourMap parseMap(std::string_view map) {
  // The four attributes a monochrome display shows distinctly: normal, bright, inverse, underline.
  static constexpr std::uint8_t kMonochromeAttributes[] = {0x07, 0x0F, 0x70, 0x01};
  ColourMap result;
  std::array<std::optional<std::uint8_t>, 128> legend{};
  std::array<int, 128> legendLine{};
  std::vector<std::string_view> lines = splitLines(map);
  std::size_t n = 0;
  for (; n < lines.size(); ++n) {
    const int lineNo = static_cast<int>(n) + 1;
    // Above the grid a '#' starts a comment; no code can be '#'.
    std::string_view line = orvex::trimmed(lines[n].substr(0, lines[n].find('#')));
    if (line.empty()) continue;
    std::vector<std::string_view> w = words(line);
    if (w.size() == 1 && w[0] == "grid") break;
    if (w.size() == 2 && w[0] == "display") {
      if (w[1] == "colour") {
        result.segment = kColourSegment;
      } else if (w[1] == "monochrome") {
        result.segment = kMonochromeSegment;
      } else {
        throw SourceError("map", lineNo, 1, "display must be colour or monochrome");
      }
      continue;
    }
    if (w.size() != 3 || w[0].size() != 1 || w[0][0] <= ' ' || w[0][0] > '~') {
      throw SourceError("map", lineNo, 1,
                        "expected 'display colour|monochrome', 'CODE FOREGROUND BACKGROUND' or "
                        "'grid'");
    }
    auto foreground = colourNumber(w[1]);
    auto background = colourNumber(w[2]);
    if (!foreground || !background) {
      throw SourceError("map", lineNo, 1, "colours are numbers from 0 to 15");
    }
    auto code = static_cast<unsigned char>(w[0][0]);
    if (legend[code]) {
      throw SourceError("map", lineNo, 1, std::string("code '") + w[0][0] + "' defined twice");
    }
    legend[code] = static_cast<std::uint8_t>(*background * 16 + *foreground);
    legendLine[code] = lineNo;
  }
  if (result.segment == 0) throw SourceError("map", 1, 1, "no 'display' line before the grid");
  if (n == lines.size()) throw SourceError("map", static_cast<int>(n), 1, "no 'grid' line");
  if (result.segment == kMonochromeSegment) {
    for (std::size_t code = 0; code < legend.size(); ++code) {
      if (!legend[code]) continue;
      bool allowed = false;
      for (std::uint8_t a : kMonochromeAttributes) allowed = allowed || *legend[code] == a;
      if (!allowed) {
        throw SourceError("map", legendLine[code], 1,
                          std::string("code '") + static_cast<char>(code) +
                              "': a monochrome map uses only 7 0, 15 0, 0 7 and 1 0");
      }
    }
  }
  for (int row = 0; row < kRows; ++row) {
    std::size_t index = n + 1 + row;
    const int lineNo = static_cast<int>(index) + 1;
    if (index >= lines.size()) {
      throw SourceError("map", lineNo, 1, "the grid has " + std::to_string(row) + " rows, not 25");
    }
    std::string_view codes = lines[index];
    if (codes.size() != kColumns) {
      throw SourceError("map", lineNo, 1,
                        "a grid row has 80 codes, this one " + std::to_string(codes.size()));
    }
    for (int column = 0; column < kColumns; ++column) {
      auto code = static_cast<unsigned char>(codes[column]);
      if (code >= legend.size() || !legend[code]) {
        throw SourceError("map", lineNo, column + 1,
                          std::string("code '") + codes[column] + "' is not in the legend");
      }
      result.attributes[row * kColumns + column] = *legend[code];
    }
  }
  for (std::size_t index = n + 1 + kRows; index < lines.size(); ++index) {
    if (!orvex::trimmed(lines[index]).empty()) {
      throw SourceError("map", static_cast<int>(index) + 1, 1, "text after the 25 grid rows");
    }
  }
  return result;
}

void putWord(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

}  // namespace

SourceError::SourceError(std::string source, int line, int column, const std::string& what)
    : std::runtime_error(source + " line " + std::to_string(line) + ", column " +
                         std::to_string(column) + ": " + what),
      source_(std::move(source)),
      line_(line),
      column_(column) {}

std::optional<std::uint8_t> cp437Byte(char32_t codePoint) {
  if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<std::uint8_t>(codePoint);
  if (codePoint == kHouse) return 0x7F;
  if (auto at = kLowGlyphs.find(codePoint); at != std::u32string_view::npos) {
    return static_cast<std::uint8_t>(0x01 + at);
  }
  if (auto at = kHighHalf.find(codePoint); at != std::u32string_view::npos) {
    return static_cast<std::uint8_t>(0x80 + at);
  }
  return std::nullopt;
}

std::string buildScreenImage(std::string_view text, std::string_view map) {
  ColourMap colours = parseMap(map);
  std::vector<std::string_view> lines = splitLines(text);
  if (lines.size() > kRows) {
    throw SourceError("text", kRows + 1, 1,
                      "the screen has 25 rows, the text " + std::to_string(lines.size()));
  }
  std::array<std::uint8_t, kRows * kColumns> characters;
  characters.fill(' ');
  for (std::size_t row = 0; row < lines.size(); ++row) {
    const int lineNo = static_cast<int>(row) + 1;
    std::vector<char32_t> cps = decodeUtf8(lines[row], "text", lineNo);
    if (cps.size() > kColumns) {
      throw SourceError("text", lineNo, kColumns + 1,
                        "line of " + std::to_string(cps.size()) + " characters, at most 80");
    }
    for (std::size_t column = 0; column < cps.size(); ++column) {
      std::optional<std::uint8_t> byte = cp437Byte(cps[column]);
      if (!byte) {
        throw SourceError("text", lineNo, static_cast<int>(column) + 1,
                          hexCodePoint(cps[column]) + " has no CP437 character");
      }
      characters[row * kColumns + column] = *byte;
    }
  }
  std::string image;
  image.reserve(kHeaderBytes + kImageBytes);
  image += static_cast<char>(kKindByte);
  putWord(image, colours.segment);
  putWord(image, 0);
  putWord(image, kImageBytes);
  for (int cell = 0; cell < kRows * kColumns; ++cell) {
    image += static_cast<char>(characters[cell]);
    image += static_cast<char>(colours.attributes[cell]);
  }
  return image;
}

}  // namespace screens
