#pragma once
// The one handler for failures of files, devices and the serial line. App code calls the platform
// through attempt(): a numbered failure prompts the operator in the current window and the same
// step runs again; a device I/O error (57) abandons the routine for a fresh status request instead.

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>

#include "core/exits.h"
#include "platform/console.h"
#include "platform/error.h"
#include "platform/scope_guard.h"

namespace orvex {

class ErrorRecovery {
 public:
  ErrorRecovery(Console& console, std::function<void()> errorTone)
      : console_(console), errorTone_(std::move(errorTone)) {}

  // What the cause line adds after the cause of `error` (where to get a missing file, ...), in
  // at most `room` characters, the room the file or port named and the way out leave; "" for
  // nothing.
  using CauseNote = std::function<std::string(const PlatformError& error, std::size_t room)>;
  void setCauseNote(CauseNote note) { causeNote_ = std::move(note); }

  // From start-up step 9 on; before that a failure ends the program.
  void install() { installed_ = true; }
  bool installed() const { return installed_; }

  // Run one platform step until it succeeds. Error 57 throws StatusRequestInstead.
  template <class Step>
  auto attempt(Step&& step) -> std::invoke_result_t<Step&> {
    for (int failures = 0;; ++failures) {
      try {
        return step();
      } catch (const PlatformError& error) {
        if (!installed_) throw;
        handle(error, failures);
      }
    }
  }

  // While one of these is alive, ESC at a prompt gives up the failed step: the prompt throws
  // LeftAtPrompt to the code that set the scope, which leaves what it was doing. Enter still
  // tries the step again.
  class EscapeLeaves : DepthRaised {
   public:
    explicit EscapeLeaves(ErrorRecovery& recovery) : DepthRaised(recovery.escapeLeaves_) {}
  };

  // While one of these is alive a failure is not the operator's: no prompt, no tone, no cleared
  // window and no status request in place of the step; UnattendedFailure ends the work instead,
  // and the operator's next command meets the fault if it lasts.
  class Unattended : DepthRaised {
   public:
    explicit Unattended(ErrorRecovery& recovery) : DepthRaised(recovery.unattended_) {}
  };

  // An error prompt is up, waiting for the operator.
  bool prompting() const { return active_; }

  // Talk to the operator about `error`, the `failures`-th time in a row it came back (0 the first
  // time). Returns when the step should be tried again; throws StatusRequestInstead for 57, and
  // ProgramExit when the operator leaves the program from a prompt that keeps coming back.
  void handle(const PlatformError& error, int failures);

  // A device I/O error that came back while a status request ran in its place: show it as an
  // error the operator must acknowledge (and can leave the program from) before the next try.
  // The window was cleared and the tone sounded when the error arose.
  void handleRepeatedDeviceError(const PlatformError& error, int failures);

  // A file refused for what it holds, its subject the whole reason ("ORVEX.RIG: rate: ..."):
  // the error's prompt with that reason above the way out, which is offered the first time, as
  // the file can only be mended outside the program. Returns when the file should be read again.
  void handleRefusedFile(const PlatformError& error);

 private:
  enum class Tone { Sound, AlreadySounded };
  enum class Notice { Cause, Reason };
  void prompt(const PlatformError& error, int failures, Tone tone, Notice notice = Notice::Cause);
  void showCause(const PlatformError& error, bool wayOut);

  Console& console_;
  std::function<void()> errorTone_;
  CauseNote causeNote_;
  bool installed_ = false;
  bool active_ = false;
  int escapeLeaves_ = 0;
  int unattended_ = 0;
};

}  // namespace orvex
