#pragma once
// The read-back rule of the number form, shared by the targets of both data files.

#include <cmath>
#include <cstdlib>
#include <string>

#include "fuzz_check.h"
#include "platform/number_form.h"

namespace orvex::fuzz {

// Seven significant digits cannot carry every float (that takes nine), so for a finite float v:
// the text's value read back (r) is the float nearest the decimal D the text shows (checked
// against the C library's own correctly rounded reading); D lies within 5e-7 of v relative, so r
// within that plus half a unit in the last place; and writing r again gives the same text (but
// see below), so a file written a second time is the same bytes.
inline float checkedReadBack(float v) {
  std::string text = numberForm(v);
  FUZZ_CHECK(text.size() >= 3 && (text.front() == ' ' || text.front() == '-') &&
             text.back() == ' ');
  float r = static_cast<float>(valueOfText(text));
  if (std::isnan(v)) {
    FUZZ_CHECK(r == 0);
    return r;
  }
  float nearest = std::strtof(text.c_str(), nullptr);
  FUZZ_CHECK(r == nearest);
  if (std::isinf(v)) return r;  // written as the largest float
  double decimal = std::strtod(text.c_str(), nullptr);
  double magnitude = std::fabs(static_cast<double>(v));
  FUZZ_CHECK(std::fabs(decimal - v) <= 5e-7 * magnitude);
  double halfUlp = (static_cast<double>(std::nextafter(std::fabs(r), INFINITY)) - std::fabs(r)) / 2;
  FUZZ_CHECK(std::fabs(static_cast<double>(r) - v) <= 5e-7 * magnitude + halfUlp);
  // Written again, r gives the same text, with one exception: a decimal that is a power of ten
  // read back to the float just below it. That float's seven digits count from the decade below,
  // one place finer (1.00000006E+28 -> " 1E+28 " -> 9.99999944E+27 -> " 9.999999E+27 "); even
  // then its text reads back to r itself, so the value settles after one write.
  std::string again = numberForm(r);
  if (again != text) {
    double power = std::pow(10.0, std::floor(std::log10(std::fabs(decimal))));
    FUZZ_CHECK(std::fabs(decimal) == power && std::fabs(r) < std::fabs(decimal));
    FUZZ_CHECK(static_cast<float>(valueOfText(again)) == r);
  }
  return r;
}

}  // namespace orvex::fuzz
