#pragma once
// The B command: the PC as a dumb terminal on the terminal port until ESC, then the serial channel
// handed back to the radio.

#include "core/services.h"
#include "link/civ_link.h"

namespace orvex {

// Channel 1 on the terminal port; keys are shown and sent as they are, received bytes are shown,
// everything in the main screen's window. Returns after ESC with channel 1 on the controller port.
void terminalMode(Services& services, CivLink& civ);

// Attached to the terminal port's receive event while the mode runs: shows every waiting byte.
// `afterReturn` carries over from one call to the next whether the last byte shown was a CR.
void terminalReceiveHandler(Services& services, bool& afterReturn);

}  // namespace orvex
