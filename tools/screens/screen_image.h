#pragma once
// Turns a readable screen source (80 x 25 text plus a colour map) into a screen-image file: a
// 7-byte header (kind 0xFD, then little-endian segment, offset and length) and 4000 bytes of cells,
// each a CP437 character byte followed by an attribute byte.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace screens {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
inline constexpr int kHeaderBytes = 7;
inline constexpr int kImageBytes = kRows * kColumns * 2;
inline constexpr std::uint8_t kKindByte = 0xFD;
inline constexpr std::uint16_t kColourSegment = 0xB800;
inline constexpr std::uint16_t kMonochromeSegment = 0xB000;

// A fault in a source, named by its file role ("text" or "map"), line and column (from 1).
class SourceError : public std::runtime_error {
 public:
  SourceError(std::string source, int line, int column, const std::string& what);
  const std::string& source() const { return source_; }
  int line() const { return line_; }
  int column() const { return column_; }

 private:
  std::string source_;
  int line_;
  int column_;
};

// The CP437 byte that shows `codePoint`: ASCII as itself, the glyphs of 0x01-0x1F and 0x7F, and
// the upper half (box drawing, accented letters, Greek, shading). No byte for controls or others.
std::optional<std::uint8_t> cp437Byte(char32_t codePoint);

// The text: UTF-8, at most 25 lines of at most 80 characters; short lines and missing lines are
// filled with blanks. The map: see data/screens/README.md. Raises SourceError.
std::string buildScreenImage(std::string_view text, std::string_view map);

}  // namespace screens
