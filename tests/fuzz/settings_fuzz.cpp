// The settings file reader. Writing five floats and reading them back gives each one as the
// number form's read-back rule says (exactly the same float for the values the setup dialog
// writes and any of six significant digits); reading any bytes either fails with 62 or gives
// values whose file, once written, reads back to itself.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdint>
#include <cstdio>

#include "core/settings.h"
#include "number_check.h"
#include "platform/error.h"

namespace {

using namespace orvex;

std::array<float*, 5> fieldsOf(Settings& s) {
  return {&s.controllerPort, &s.terminalPort, &s.monitorKind, &s.keyBeeps, &s.scanDelay};
}

void writeThenRead(Settings written, bool exact) {
  Settings read = parseSettings(settingsFileBytes(written));
  auto want = fieldsOf(written);
  auto got = fieldsOf(read);
  for (std::size_t i = 0; i < want.size(); ++i) {
    float r = fuzz::checkedReadBack(*want[i]);
    FUZZ_CHECK(*got[i] == r || (std::isnan(*got[i]) && std::isnan(r)));
    if (exact) FUZZ_CHECK(*got[i] == *want[i]);
  }
  FUZZ_CHECK(settingsFileBytes(read) == settingsFileBytes(parseSettings(settingsFileBytes(read))));
}

// A value of at most six significant digits, as typed into the setup dialog.
float typedValue(FuzzedDataProvider& data) {
  char text[32];
  std::snprintf(text, sizeof text, "%de%d", data.ConsumeIntegralInRange(-999999, 999999),
                data.ConsumeIntegralInRange(-40, 38));
  return std::strtof(text, nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(bytes), size);
  try {
    writeThenRead(parseSettings(text), false);
  } catch (const PlatformError& error) {
    FUZZ_CHECK(error.number() == errnum::InputPastEnd);
  }
  FuzzedDataProvider data(bytes, size);
  Settings any;
  for (float* field : fieldsOf(any)) *field = data.ConsumeFloatingPoint<float>();
  writeThenRead(any, false);
  Settings typed;
  for (float* field : fieldsOf(typed)) *field = typedValue(data);
  // Below the smallest normal float six digits no longer fit the float's own precision.
  bool normal = true;
  for (float* field : fieldsOf(typed)) normal = normal && (*field == 0 || std::isnormal(*field));
  writeThenRead(typed, normal);
  return 0;
}
