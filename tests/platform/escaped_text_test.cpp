// Messages for standard error: what a terminal would act on is shown, not sent.
#include "platform/escaped_text.h"

#include <gtest/gtest.h>

namespace orvex {
namespace {

TEST(EscapedControls, ShowsWhatATerminalWouldActOn) {
  struct Case {
    std::string_view text;
    const char* shown;
  } cases[] = {
      {"COM1 (./COM1 is not there)", "COM1 (./COM1 is not there)"},
      {"/nonexistent/\x1b]0;PWNED\a\x1b[2J", "/nonexistent/\\e]0;PWNED\\x07\\e[2J"},
      {"a\r\nb\tc\x7f", "a\\x0d\\x0ab\\x09c\\x7f"},
      {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xbb", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xbb"},
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},  // the C1 control CSI, as UTF-8
      {"\x9b"
       "2J \xff \xc3",
       "\\x9b2J \\xff \\xc3"},  // not UTF-8
      {std::string_view("nul\0here", 8), "nul\\x00here"},
      {"back\\slash", "back\\slash"},
  };
  for (const Case& c : cases) EXPECT_EQ(escapedControls(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace orvex
