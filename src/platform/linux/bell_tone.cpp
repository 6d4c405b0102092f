#include "platform/linux/bell_tone.h"

namespace orvex {

// A terminal has no pitch or length to give, so every tone is one bell; the console already
// keeps a second tone from starting before the first has ended.
void BellTone::play(double, double) { screen_.ringBell(); }

}  // namespace orvex
