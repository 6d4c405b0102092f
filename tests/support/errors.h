#pragma once
// Which numbered failure a step raises, for tables of error cases.

#include <functional>

#include "platform/error.h"

namespace orvex::testing {

// The number of the PlatformError that `step` raises; 0 when it raises none.
inline int errorNumberOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const PlatformError& e) {
    return e.number();
  }
  return 0;
}

}  // namespace orvex::testing
