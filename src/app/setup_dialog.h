#pragma once
// The O command: the five settings asked for one after another, saved, and the program started
// again from the reading of the settings so that the new ports and screens take effect.

#include "core/services.h"

namespace orvex {

// Ends in Services::restartFromSettings; returns only when a device error abandoned it.
void setupDialog(Services& services);

}  // namespace orvex
