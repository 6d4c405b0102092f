#include "platform/text_helpers.h"

#include "platform/number_form.h"

namespace orvex {

std::string_view trimmed(std::string_view text, std::string_view blanks) {
  std::size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

char upperCased(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upperCased(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upperCased(c);
  return out;
}

std::string blankedControls(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 32) c = ' ';
  return text;
}

int nearestWhole(double value) { return static_cast<int>(roundHalfEven(value)); }

}  // namespace orvex
