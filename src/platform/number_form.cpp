#include "platform/number_form.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace orvex {

namespace {

constexpr int kDigits = 7;

// The seven significant digits of |value| (halves rounded up, as the old interpreter rounds) and
// the power of ten of the first one.
void sevenDigits(double magnitude, std::string& digits, int& exponent) {
  // A float's exact decimal expansion fits in this many digits, so the eighth digit is exact.
  char text[160];
  std::snprintf(text, sizeof text, "%.120e", magnitude);
  digits.assign(1, text[0]);
  digits.append(text + 2, kDigits - 1);
  const char* e = std::strchr(text, 'e');
  exponent = std::atoi(e + 1);
  if (text[2 + kDigits - 1] >= '5') {
    int i = kDigits - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      digits = "1000000";
      ++exponent;
    }
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

std::string scientific(const std::string& digits, int exponent) {
  std::string text(1, digits[0]);
  if (digits.size() > 1) text += '.' + digits.substr(1);
  text += exponent < 0 ? "E-" : "E+";
  int size = std::abs(exponent);
  if (size < 10) text += '0';
  text += std::to_string(size);
  return text;
}

std::string decimal(const std::string& digits, int exponent) {
  int length = static_cast<int>(digits.size());
  if (exponent >= length - 1) return digits + std::string(exponent + 1 - length, '0');
  if (exponent >= 0) return digits.substr(0, exponent + 1) + '.' + digits.substr(exponent + 1);
  return '.' + std::string(-exponent - 1, '0') + digits;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct Scan {
  double value = 0;
  std::size_t end = 0;     // first character not taken (blanks after the number are taken)
  bool hasDigits = false;  // the mantissa had at least one digit
  bool overflow = false;
};

// Reads the leading number of a text with blanks and tabs passed over anywhere in it.
Scan scanNumber(std::string_view text) {
  Scan scan;
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < text.size() && isBlank(text[i])) ++i;
  };
  std::string mantissa;  // digits only, the point kept as its own position
  int pointShift = 0;    // digits after the point
  bool negative = false;

  skipBlanks();
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  bool seenPoint = false;
  for (;;) {
    skipBlanks();
    if (i >= text.size()) break;
    char c = text[i];
    if (isDigit(c)) {
      // Leading zeros carry no value; dropping them keeps the digit string short.
      if (!(mantissa.empty() && c == '0')) mantissa += c;
      if (seenPoint) ++pointShift;
      scan.hasDigits = true;
      ++i;
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
      ++i;
    } else {
      break;
    }
  }
  scan.end = i;
  if (!scan.hasDigits) return scan;

  long exponent = 0;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    bool negativeExponent = false;
    skipBlanks();
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      negativeExponent = text[i] == '-';
      ++i;
    }
    for (;;) {
      skipBlanks();
      if (i >= text.size() || !isDigit(text[i])) break;
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
      ++i;
    }
    if (negativeExponent) exponent = -exponent;
    scan.end = i;
  }

  if (mantissa.empty()) return scan;  // all zeros
  long scale = exponent - pointShift;
  std::string normal = mantissa + "e" + std::to_string(scale);
  double value = 0;
  auto result = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  if (result.ec == std::errc::result_out_of_range) {
    // Too small gives 0; too large has no value a single-precision program could hold.
    if (scale + static_cast<long>(mantissa.size()) > 0) {
      value = std::numeric_limits<double>::infinity();
      scan.overflow = true;
    } else {
      value = 0;
    }
  }
  scan.value = negative ? -value : value;
  return scan;
}

}  // namespace

std::string numberText(float value) {
  if (value == 0 || std::isnan(value)) return " 0";
  std::string sign = value < 0 ? "-" : " ";
  double magnitude = std::fabs(static_cast<double>(value));
  if (std::isinf(magnitude)) magnitude = FLT_MAX;
  std::string digits;
  int exponent = 0;
  sevenDigits(magnitude, digits, exponent);
  int length = static_cast<int>(digits.size());
  // The old rule: the plain form while it is no less exact than the exponent form, that is below
  // 1E+07 and with no more than seven places after the point.
  bool plain = exponent <= kDigits - 1 && length - exponent <= kDigits + 1;
  return sign + (plain ? decimal(digits, exponent) : scientific(digits, exponent));
}

std::string numberForm(float value) { return numberText(value) + ' '; }

double valueOfText(std::string_view text) { return scanNumber(text).value; }

std::optional<double> numberItemValue(std::string_view text) {
  Scan scan = scanNumber(text);
  if (!scan.hasDigits || scan.overflow || scan.end != text.size()) return std::nullopt;
  return scan.value;
}

long roundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLimit = static_cast<double>(std::numeric_limits<long>::max());
  if (value >= kLimit) return std::numeric_limits<long>::max();
  if (value <= -kLimit) return std::numeric_limits<long>::min();
  double lower = std::floor(value);
  double fraction = value - lower;
  double whole = lower;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(lower, 2.0) != 0)) whole = lower + 1;
  return static_cast<long>(whole);
}

}  // namespace orvex
