/*
 * Checks decoding of one UTF-8 character at a byte offset, with a table of inputs run through a
 * single loop. A row holds the bytes, the offset and the expected code point and byte length;
 * malformed, truncated or out-of-range sequences must give an empty optional rather than a
 * substitute character.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace orvex {
namespace {

TEST(Utf8CharAt, ReadsOneCharacterOrNoneAtAll) {
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t at;
    char32_t codePoint;  // 0: no character
    std::size_t length;
  } cases[] = {
      {"ASCII", "A", 0, U'A', 1},
      {"two bytes", "\xC2\xB0", 0, U'\u00B0', 2},
      {"three bytes", "\xE2\x98\xBA", 0, U'\u263A', 3},
      {"four bytes", "\xF0\x9F\x93\xBB", 0, U'\U0001F4FB', 4},
      {"the highest", "\xF4\x8F\xBF\xBF", 0, U'\U0010FFFF', 4},
      {"after other text", "ab\xC3\xA9", 2, U'\u00E9', 2},
      {"a continuation byte", "\x80", 0, 0, 0},
      {"C0 never leads", "\xC0\x80", 0, 0, 0},
      {"cut short", "\xE2\x98", 0, 0, 0},
      {"a continuation missing", "\xE2\x41\xBA", 0, 0, 0},
      {"overlong three (U+0080)", "\xE0\x82\x80", 0, 0, 0},
      {"overlong four (U+0800)", "\xF0\x80\xA0\x80", 0, 0, 0},
      {"a surrogate", "\xED\xA0\x80", 0, 0, 0},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, 0, 0},
      {"F5 never leads", "\xF5\x80\x80\x80", 0, 0, 0},
      {"past the end", "A", 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::optional<Utf8Char> got = utf8CharAt(c.bytes, c.at);
    // Code point 0 marks a refusal, so this table cannot hold a row that expects U+0000. A
    // mismatch ends the test here.
    ASSERT_EQ(got.has_value(), c.codePoint != 0);
    if (got) {
      EXPECT_EQ(got->codePoint, c.codePoint);
      EXPECT_EQ(got->length, c.length);
    }
  }
}

}  // namespace
}  // namespace orvex
