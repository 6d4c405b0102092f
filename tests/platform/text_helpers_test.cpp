#include "platform/text_helpers.h"

#include <gtest/gtest.h>

#include <string>

namespace orvex {
namespace {

TEST(Trimmed, BlanksAtEitherEndOnly) {
  struct Case {
    std::string_view text, blanks, want;
  } cases[] = {
      {" \t14250.5 KHz\t ", " \t", "14250.5 KHz"},
      {"  a b  ", " \t", "a b"},
      {" \t \t", " \t", ""},
      {"", " \t", ""},
      {"\r line \r", " \r", "line"},
      {"\tx\t", " ", "\tx\t"},
  };
  for (const Case& c : cases) EXPECT_EQ(trimmed(c.text, c.blanks), c.want) << '"' << c.text << '"';
}

// Names and options are folded for comparison only; code page 437 letters above 127 stay as they
// are whatever the locale, so a folded name never holds a byte the file did not.
TEST(UpperCased, AsciiLettersOnly) {
  EXPECT_EQ(upperCased("com1:1200,n,8,1"), "COM1:1200,N,8,1");
  EXPECT_EQ(upperCased(std::string_view("z\x81\xE9{@", 5)), std::string("Z\x81\xE9{@", 5));
  EXPECT_EQ(upperCased('q'), 'Q');
  EXPECT_EQ(upperCased('`'), '`');
}

TEST(BlankedControls, ControlsBelow32BecomeBlanks) {
  EXPECT_EQ(blankedControls(std::string("A\x01\tB\x1F\x7F\xB0", 7)),
            std::string("A  B \x7F\xB0", 7));
  EXPECT_EQ(blankedControls(std::string(1, '\0')), " ");
}

TEST(NearestWhole, HalvesGoToEven) {
  struct Case {
    double value;
    int want;
  } cases[] = {{2.5, 2}, {3.5, 4}, {-0.5, 0}, {25.49, 25}, {26.5, 26}, {1.0, 1}};
  for (const Case& c : cases) EXPECT_EQ(nearestWhole(c.value), c.want) << c.value;
}

}  // namespace
}  // namespace orvex
