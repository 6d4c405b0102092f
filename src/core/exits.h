#pragma once
// Ways the program's normal flow is left, carried up to where they are handled.

#include <string>

namespace orvex {

// The run ends: `status` for the operating system, `message` (if any) for standard error, and
// `note` (if any) after it, telling what to do.
struct ProgramExit {
  int status = 0;
  std::string message;
  std::string note = {};
};

// The setup dialog's new settings take effect: start again from the reading of the settings.
struct RestartFromSettings {};

// ESC at an error prompt gave up the failed step, where the code around it lets the operator
// leave that way (ErrorRecovery::EscapeLeaves).
struct LeftAtPrompt {};

// A device input/output error abandoned the routine in which it arose; a status request runs in
// its place (thrown by the error recovery, caught where a routine returns to its caller).
struct StatusRequestInstead {};

// A failure inside work done for someone other than the operator (ErrorRecovery::Unattended):
// nothing was shown; the work ends and its caller answers with the failure.
struct UnattendedFailure {
  int number = 0;
};

}  // namespace orvex
