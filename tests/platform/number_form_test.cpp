#include "platform/number_form.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace orvex {
namespace {

struct FormCase {
  float value;
  const char* form;
};

TEST(NumberForm, PrintsLikeTheOldSinglePrecisionPrint) {
  const FormCase cases[] = {
      {1, " 1 "},
      {0, " 0 "},
      {-0.0f, " 0 "},
      {0.5f, " .5 "},
      {-0.5f, "-.5 "},
      {0.1f, " .1 "},
      {1.1f, " 1.1 "},
      {-2.25f, "-2.25 "},
      {26, " 26 "},
      {100, " 100 "},
      {14250.5f, " 14250.5 "},
      {29999.99f, " 29999.99 "},
      {1234567.8f, " 1234568 "},
      {123456.7f, " 123456.7 "},
      {1299999.9f, " 1300000 "},  // rounding carries through the nines
      {0.99999994f, " .9999999 "},
      {9999999, " 9999999 "},
      {1e7f, " 1E+07 "},
      {-1e7f, "-1E+07 "},
      {12345678, " 1.234568E+07 "},
      {16777215, " 1.677722E+07 "},  // an eighth digit of exactly 5 rounds up
      {1e8f, " 1E+08 "},
      {1e20f, " 1E+20 "},
      {0.0001f, " .0001 "},
      {1e-7f, " .0000001 "},  // seven places after the point still print plainly
      {1.5e-7f, " 1.5E-07 "},
      {1e-8f, " 1E-08 "},
      {0.1234567f, " .1234567 "},
      {0.01234567f, " 1.234567E-02 "},
      {2.5e-20f, " 2.5E-20 "},
      {std::numeric_limits<float>::infinity(), " 3.402823E+38 "},
  };
  for (const auto& c : cases) EXPECT_EQ(numberForm(c.value), c.form) << c.value;
}

TEST(NumberForm, NumberTextHasNoTrailingBlank) {
  EXPECT_EQ(numberText(14250.5f), " 14250.5");
  EXPECT_EQ(numberText(-3), "-3");
  EXPECT_EQ(numberText(1e7f), " 1E+07");
}

struct ValueCase {
  const char* text;
  double value;
};

TEST(ValueOfText, ReadsTheLeadingNumber) {
  const ValueCase cases[] = {
      {"", 0},
      {"abc", 0},
      {"12", 12},
      {"  12", 12},
      {"1 5", 15},  // blanks inside the digits are passed over
      {"\t-2.5", -2.5},
      {"- 5", -5},
      {"+7", 7},
      {".5", 0.5},
      {".", 0},
      {"--5", 0},
      {"0.4", 0.4},
      {"1.2.3", 1.2},
      {"12abc", 12},
      {"5 SECONDS", 5},
      {"5 DAYS", 5},  // D starts an exponent with no digits
      {"14250.5 KHz", 14250.5},
      {"1.5E3", 1500},
      {"1.5d-2", 0.015},
      {"1 E 2", 100},
      {"2e", 2},
      {"000123.4500", 123.45},
      {"1e-400", 0},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(valueOfText(c.text), c.value) << c.text;
  EXPECT_TRUE(std::isinf(valueOfText("1e400")));
  EXPECT_LT(valueOfText("-1e400"), 0);
}

TEST(ValueOfText, NumberItemMustBeNothingButANumber) {
  EXPECT_EQ(numberItemValue("3"), 3);
  EXPECT_EQ(numberItemValue(" -3.5 "), -3.5);
  EXPECT_EQ(numberItemValue("1E3"), 1000);
  EXPECT_EQ(numberItemValue("1 5"), 15);
  for (const char* bad : {"", " ", "abc", "3x", "+", ".", "1e999", "5 DAYS"})
    EXPECT_FALSE(numberItemValue(bad).has_value()) << bad;
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  const std::pair<double, long> cases[] = {{0.5, 0},  {1.5, 2},   {2.5, 2},   {3.5, 4},
                                           {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4, 2},
                                           {2.6, 3},  {-2.6, -3}, {3, 3},     {479.5, 480}};
  for (auto [value, whole] : cases) EXPECT_EQ(roundHalfEven(value), whole) << value;
}

}  // namespace
}  // namespace orvex
