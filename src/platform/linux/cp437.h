#pragma once
// Code page 437, the PC's character set: the screen holds CP437 bytes, the terminal speaks Unicode.

#include <cstdint>
#include <optional>
#include <string>

namespace orvex {

// The glyph of a screen byte: 1 to 31 and 127 are the PC's pictures (☺ ☻ ♥ ... ⌂), 0 shows blank.
char32_t cp437ToUnicode(std::uint8_t byte);

// The screen byte for a typed character, if code page 437 has it. Space gives 32, never 0.
std::optional<std::uint8_t> unicodeToCp437(char32_t codePoint);

// UTF-8 bytes of one code point.
std::string utf8(char32_t codePoint);

}  // namespace orvex
