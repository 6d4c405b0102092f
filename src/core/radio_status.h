#pragma once
// What the status panel shows, and the flags that hold back the status refresh while a sequence
// of frames goes out.

#include <cstdint>
#include <string>

#include "platform/scope_guard.h"

namespace orvex {

struct RadioStatus {
  std::string frequencyText;  // after " VFO FREQ->"; "" hides the item
  // The hertz of the radio's last frequency report, every digit of it; the panel's text holds
  // seven. It stands for the radio's frequency only while frequencyText is the text made from it.
  std::uint32_t reportedHz = 0;
  std::string sourceText;    // "VFO 'A '", "VFO 'B '" or "MEMORY "; "" hides the item
  std::string modeText;      // a four-character mode text or " NONE"; "" hides the item
  float selectedMemory = 0;  // 0 = none
  bool statusCheckingDisabled = false;
};

struct LoadingFlags {
  bool manualLoadActive = false;  // L is loading memories from the keyboard
  bool directoryOpen = false;     // the station directory screen is open
  bool memoryStepActive = false;  // U or D is stepping the memory channel
};

// A loading flag is raised with FlagRaised, so that a sequence abandoned by a failure never
// leaves a later setter silently skipping its status request.

}  // namespace orvex
