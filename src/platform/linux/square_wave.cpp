#include "platform/linux/square_wave.h"

#include <algorithm>
#include <cmath>

namespace orvex {

std::vector<std::int16_t> squareWave(double hertz, double seconds, unsigned rate,
                                     std::int16_t amplitude) {
  const auto count = static_cast<std::size_t>(std::llround(std::max(seconds, 0.0) * rate));
  std::vector<std::int16_t> samples(count);
  const auto low = static_cast<std::int16_t>(-amplitude);
  for (std::size_t i = 0; i < count; ++i) {
    // The phase in periods, from the exact sample index so no error builds up over a long tone.
    const double phase = static_cast<double>(i) * hertz / rate;
    samples[i] = phase - std::floor(phase) < 0.5 ? amplitude : low;
  }
  return samples;
}

}  // namespace orvex
