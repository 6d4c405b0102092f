#pragma once
// The outer frame of a program on Linux: every way out of its body becomes an exit status. The
// body owns the platform, so by the time anything is printed the terminal has been given back.

#include <functional>
#include <string>
#include <string_view>
#include <utility>

namespace orvex {

struct RunOutcome {
  // A constructor rather than an aggregate, so a body may give the status alone or with a message.
  RunOutcome(int status = 0, std::string message = {}, std::string note = {})
      : status(status), message(std::move(message)), note(std::move(note)) {}
  int status;
  std::string message;  // for standard error; "" for none
  std::string note;     // a second line after the message, telling what to do; "" for none
};

// Runs `body` and returns the status to exit with: the body's own, its message printed on
// standard error as "name: message" (and its note as "name: note"); for a failure thrown out of it,
// 1 and a one-line message ("out of memory" for std::bad_alloc). A termination signal
// (TerminationRequested) ends the process by that signal instead.
int runToExit(std::string_view name, const std::function<RunOutcome()>& body);

}  // namespace orvex
