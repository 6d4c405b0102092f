// The device text of a serial open. Any text either raises 64 or gives line settings from the
// fixed lists; letter case does not matter; and the settings written back as a device text read
// the same.
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>

#include "fuzz_check.h"
#include "platform/error.h"
#include "platform/serial.h"

namespace {

using namespace orvex;

// Turns a refusal into an empty optional so that refusals can be compared like settings. Only a
// PlatformError with BadFileName counts as a refusal; other exception types pass through.
std::optional<SerialOptions> parsed(std::string_view text) {
  try {
    return parseDeviceText(text);
  } catch (const PlatformError& error) {
    FUZZ_CHECK(error.number() == errnum::BadFileName);
    return std::nullopt;
  }
}

// Two refusals are equal, and a refusal never equals settings.
bool same(const std::optional<SerialOptions>& a, const std::optional<SerialOptions>& b) {
  if (!a || !b) return !a && !b;
  return a->port == b->port && a->baud == b->baud && a->parity == b->parity &&
         a->dataBits == b->dataBits && a->stopBits == b->stopBits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(bytes), size);
  auto options = parsed(text);

  std::string lower = text;
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Comes before the early return, so a refused text must be refused in lower case too.
  FUZZ_CHECK(same(parsed(lower), options));
  if (!options) return 0;

  FUZZ_CHECK(options->port >= 0 && options->port <= 9);
  bool knownSpeed = false;
  for (int s : {75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200})
    knownSpeed = knownSpeed || s == options->baud;
  FUZZ_CHECK(knownSpeed);
  FUZZ_CHECK(std::string_view("NEOSM").find(options->parity) != std::string_view::npos);
  FUZZ_CHECK(options->dataBits >= 5 && options->dataBits <= 8);
  FUZZ_CHECK(options->stopBits == 1 || options->stopBits == 2);

  // Port 1, 9600 baud, parity N, 8 data bits and 1 stop bit give COM1:9600,N,8,1,CS,DS.
  std::string canonical = "COM" + std::to_string(options->port) + ":" +
                          std::to_string(options->baud) + "," + options->parity + "," +
                          std::to_string(options->dataBits) + "," +
                          std::to_string(options->stopBits) + ",CS,DS";
  // The options are set by now, so a refusal of the rebuilt text also fails this check.
  FUZZ_CHECK(same(parsed(canonical), options));
  return 0;
}
