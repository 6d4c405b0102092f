/*
 * Polls inkey for a key and, while there is none, waits at the poll point without a deadline.
 */
#include "core/keyboard.h"

namespace orvex {

std::string pauseForKey(Console& console) {
  for (;;) {
    std::string key = console.inkey();
    if (!key.empty()) return key;
    console.pollPoint().wait(kNoDeadline, WaitFor::Key);
  }
}

std::string waitForKey(Console& console) {
  ShownCursor cursor(console);
  for (;;) {
    std::string key = console.inkey();
    if (!key.empty()) return key;
    console.pollPoint().wait(kNoDeadline, WaitFor::Key);
  }
}

char waitForKeyIn(Console& console, std::string_view accepted) {
  ShownCursor cursor(console);
  for (;;) {
    std::string key = upperCase(waitForKey(console));
    // Keys with longer texts never match. `accepted` must hold capitals, since the key is
    // upper-cased before the search.
    if (key.size() == 1 && accepted.find(key[0]) != std::string_view::npos) return key[0];
  }
}

}  // namespace orvex
