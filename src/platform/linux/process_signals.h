#pragma once
// Signals of the whole process. Termination signals (SIGINT, SIGQUIT, SIGTERM, SIGHUP) only set a
// flag and wake the poll sleeper through a self-pipe, so the program unwinds through its
// destructors and the terminal and the serial port are put back in order; they also cut short a
// system call that waits (EINTR), and whoever sees EINTR calls throwIfTerminationRequested().
// Crash signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) put the terminal back with
// async-signal-safe calls, run the emergency clean-ups (the serial line), and then let the
// default action run.

#include <stdexcept>
#include <string_view>

struct termios;

namespace orvex {

// Raised by the poll sleeper when a termination signal arrived; catch it in main, let the scope
// unwind, then call exitForSignal(signal()).
class TerminationRequested : public std::runtime_error {
 public:
  explicit TerminationRequested(int signal);
  int signal() const { return signal_; }

 private:
  int signal_;
};

// Install the program's handlers for termination, crash and window-size signals, and ignore
// SIGXFSZ (once; later calls install them again, which is how they take the place of handlers a
// library put in).
void installSignalHandlers();

// The read end of the self-pipe every handled signal writes to; -1 before installation.
int signalWakeDescriptor();
// Empty the self-pipe (after poll() reported it readable).
void drainSignalWake();

// The termination signal that arrived, 0 when none.
int terminationSignal();
// Raise TerminationRequested if a termination signal arrived.
void throwIfTerminationRequested();
// True once after each window-size change.
bool takeWindowResize();

// Die of `signal` with its default action, after the clean-up has been done.
[[noreturn]] void exitForSignal(int signal);

// What the crash path writes to put the terminal back: the mode saved before the screen took it
// over and the bytes that leave the full-screen mode. Kept until clearTerminalRestore().
void setTerminalRestore(int fd, const struct termios& saved, std::string_view resetBytes);
void clearTerminalRestore();

// Async-signal-safe clean-ups run on the crash path (and on a second termination signal), such
// as releasing a serial device lock. Returns a slot number, or -1 when the table is full.
using EmergencyCleanup = void (*)(void* context);
int addEmergencyCleanup(EmergencyCleanup cleanup, void* context);
void removeEmergencyCleanup(int slot);
// What the crash path does before dying; exposed for tests and for callers that must die at once.
void runEmergencyRestore();

}  // namespace orvex
