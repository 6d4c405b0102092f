#pragma once
// The number form shared by the screen and both data files, and the value of a text.

#include <optional>
#include <string>
#include <string_view>

namespace orvex {

// "-" or a blank, up to 7 significant digits of the single-precision value, no zero before the
// point, trailing fraction zeros dropped, then one blank: 1 -> " 1 ", 0.5 -> " .5 ".
// Values beyond 7 digits take the exponent form (" 1E+07 ").
std::string numberForm(float value);
// The same without the blank after it (" 14250.5"): a number turned into text.
std::string numberText(float value);

// The value of the leading number of a text: blanks and tabs passed over wherever they stand,
// digits with an optional point, an optional E or D exponent; 0 when there is none.
double valueOfText(std::string_view text);
// A text that must be one number and nothing else, blanks aside (a number item of the line input);
// nullopt when anything else stands in it or the value overflows.
std::optional<double> numberItemValue(std::string_view text);

// A number taken to the nearest whole number, halves to even.
long roundHalfEven(double value);

}  // namespace orvex
