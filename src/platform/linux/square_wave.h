#pragma once
// The samples of one tone: a square wave, as a PC speaker sounds it, so that even the low error
// tone is heard on small loudspeakers that give a sine of that pitch no body.

#include <cstdint>
#include <vector>

namespace orvex {

// `seconds` of a square wave of `hertz` at `rate` samples a second, mono, starting on a rising
// edge at full `amplitude`; the length is rounded to the nearest sample.
std::vector<std::int16_t> squareWave(double hertz, double seconds, unsigned rate,
                                     std::int16_t amplitude);

}  // namespace orvex
