#pragma once
// The status panel on rows 19 and 25 of the main screen, redrawn on every pass of the main loop.

#include "core/radio_status.h"
#include "platform/console.h"

namespace orvex {

void drawStatusPanel(Console& console, const RadioStatus& status);

}  // namespace orvex
