#pragma once
// Small text helpers every layer and tool shares: trimming, upper-casing, blanking the control
// characters a console would act on, and a typed number taken as a whole one.

#include <string>
#include <string_view>

namespace orvex {

// The text without the `blanks` at either end.
std::string_view trimmed(std::string_view text, std::string_view blanks = " \t");

// ASCII letters in upper case; every other byte as it is (code page 437 letters too).
char upperCased(char c);
std::string upperCased(std::string_view text);

// The control characters below 32, which the console would act on, as blanks.
std::string blankedControls(std::string text);

// A number typed as a real taken to the nearest whole one, halves to even: a channel, an entry
// or a port number.
int nearestWhole(double value);

}  // namespace orvex
