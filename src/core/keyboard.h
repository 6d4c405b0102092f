#pragma once
// Key-poll loops: every pass goes through the poll point, so receive events are served while the
// program waits for the operator.

#include <string>
#include <string_view>

#include "platform/console.h"

namespace orvex {

// The next key text, whatever it is: the answer to a question, so the cursor shows while it waits.
std::string waitForKey(Console& console);
// The next key whose upper-cased text is one of the single characters of `accepted`; every other
// key is passed over. Returns the upper-cased key. The cursor shows while it waits.
char waitForKeyIn(Console& console, std::string_view accepted);
// The next key text with the cursor hidden: a pause (a title screen, a halted scan), not a
// question.
std::string pauseForKey(Console& console);

}  // namespace orvex
