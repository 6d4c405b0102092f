#pragma once
// When the controller port the settings name is not there at the first start, the run cannot get
// as far as the setup dialog: the operator is told which setting names it and how to get past it.

#include <string>

#include "core/settings.h"
#include "platform/error.h"

namespace orvex {

// The line to print after the report of `error` when the run ends on it, for error 68 before the
// error recovery was installed: the error's own advice when it has one (a port this user may not
// open), else for the controller port the port ORVEX.PIF names and the two ways out; "" otherwise.
std::string portSettingNote(const PlatformError& error, bool recoveryInstalled,
                            const Settings& settings);

}  // namespace orvex
