#pragma once
// The one reader of UTF-8: what a terminal types, what the trace must not pass on raw, what a
// channel list or a screen source holds.

#include <cstddef>
#include <optional>
#include <string_view>

namespace orvex {

// How many bytes the character led by `lead` takes: 1 for ASCII, 2 to 4 for a lead byte, 0 for a
// byte that leads none (a continuation byte, C0, C1, F5 and above).
std::size_t utf8LengthOfLead(unsigned char lead);

struct Utf8Char {
  char32_t codePoint = 0;
  std::size_t length = 0;  // in bytes
};

// The character that starts at `at`; nothing when none does: a byte that leads none, a character
// cut short or missing a continuation byte, an overlong form, a surrogate, or a value beyond
// U+10FFFF.
std::optional<Utf8Char> utf8CharAt(std::string_view text, std::size_t at = 0);

}  // namespace orvex
