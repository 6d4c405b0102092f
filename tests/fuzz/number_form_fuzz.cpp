// The number form on any float, read back by the value of a text (see number_check.h for the
// rule), and the exact round trip for the values of at most six significant digits: a float made
// from such a decimal comes back as the same float. Seven digits do not always come back (above
// 2^33 two seven-digit decimals can share one float), so six is the bound that holds everywhere.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "number_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  using namespace orvex;
  if (size < 4) return 0;
  float v;
  std::memcpy(&v, bytes, sizeof v);
  fuzz::checkedReadBack(v);

  if (size >= 8) {
    std::int32_t mantissa;
    std::memcpy(&mantissa, bytes + 4, sizeof mantissa);
    mantissa %= 1000000;
    int exponent = size > 8 ? static_cast<int>(bytes[8] % 76) - 37 : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%de%d", static_cast<int>(mantissa), exponent);
    float typed = std::strtof(text, nullptr);
    if (typed == 0 || std::isnormal(typed)) {
      FUZZ_CHECK(static_cast<float>(valueOfText(numberForm(typed))) == typed);
    }
  }
  return 0;
}
