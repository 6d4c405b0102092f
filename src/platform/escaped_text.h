#pragma once
// Text bound for the operator's terminal from outside the screen (messages on standard error),
// with every byte a terminal would act on shown as an escape instead: a file or device name may
// hold anything, and its escape sequences must not retitle or clear the terminal.

#include <string>
#include <string_view>

namespace orvex {

// ESC as "\e"; the other controls below 32, DEL, the C1 controls (as UTF-8 or as single bytes)
// and bytes that are not UTF-8 as "\xNN". Printable text and UTF-8 characters stay as they are.
std::string escapedControls(std::string_view text);

}  // namespace orvex
