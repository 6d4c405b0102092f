// The line input's reply splitter and the value of a text. For any reply and any list of item
// kinds: either "Redo from start" or one value of the right kind per item; the values joined
// again into a reply (texts quoted where they can be) split back to the same values. A number
// item's value is the value of its text, and never infinite.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "platform/line_input.h"
#include "platform/number_form.h"

namespace {

using namespace orvex;

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The reply text that gives back `value` as an item; false when no reply can.
bool itemText(const InputValue& value, std::string& text) {
  if (const double* number = std::get_if<double>(&value)) {
    char digits[40];
    std::snprintf(digits, sizeof digits, "%.17g", *number);
    text = digits;
    return true;
  }
  const std::string& s = std::get<std::string>(value);
  if (s.find('"') == std::string::npos) {
    text = '"' + s + '"';
    return true;
  }
  // Unquoted, a text must hold no comma and no blank at either end, and not open with a quote.
  if (s.find(',') != std::string::npos || s.front() == '"' || isBlank(s.front()) ||
      isBlank(s.back()))
    return false;
  text = s;
  return true;
}

void checkNumberText(std::string_view text) {
  double value = valueOfText(text);
  FUZZ_CHECK(!std::isnan(value));
  if (auto item = numberItemValue(text)) {
    FUZZ_CHECK(std::isfinite(*item));
    FUZZ_CHECK(*item == value);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider data(bytes, size);
  std::vector<ItemKind> kinds(data.ConsumeIntegralInRange(1, 6));
  for (ItemKind& kind : kinds) kind = data.ConsumeBool() ? ItemKind::Number : ItemKind::Text;
  std::string reply = data.ConsumeRandomLengthString(size);
  checkNumberText(reply);

  auto values = splitReply(reply, kinds);
  if (!values) return 0;
  FUZZ_CHECK(values->size() == kinds.size());
  std::string again;
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    const InputValue& value = (*values)[k];
    FUZZ_CHECK(std::holds_alternative<double>(value) == (kinds[k] == ItemKind::Number));
    if (const double* number = std::get_if<double>(&value)) FUZZ_CHECK(std::isfinite(*number));
    std::string text;
    if (!itemText(value, text)) return 0;
    if (k > 0) again += ',';
    again += text;
  }
  auto back = splitReply(again, kinds);
  FUZZ_CHECK(back && *back == *values);
  return 0;
}
