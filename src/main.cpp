// orvex: remote control of an Icom HF transceiver over the CI-V bus, on an 80 x 25 text screen.
// Everything it needs lives in the current folder: ORVEX.PIF, ORVEX.DIR, the four screen images,
// and COM1 / COM2 when the serial ports are not the machine's first two.

#include <cstdio>
#include <exception>
#include <string>

#include "app/program.h"
#include "platform/linux/bell_tone.h"
#include "platform/linux/disk_files.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/poll_sleeper.h"
#include "platform/linux/process_signals.h"
#include "platform/linux/terminal_screen.h"
#include "platform/linux/termios_port.h"

namespace orvex {
namespace {

struct Outcome {
  int status = 0;
  std::string message;
};

// The terminal, the serial port and the poll point live in this scope, so every way out of it
// (the operator's exit, a failure, a termination signal) gives the terminal back before the caller
// prints anything.
Outcome runProgram() {
  LinuxClock clock;
  PollSleeper sleeper(clock);
  PollPoint pollPoint(clock, sleeper);
  TerminalScreen screen(clock);
  BellTone bell(screen);
  Console console(pollPoint, screen, bell, clock);
  screen.show(console.video());
  pollPoint.addSource(screen);
  sleeper.addPreSleepHook([&screen] { screen.flush(); });
  TermiosPortTable ports(clock);
  SerialChannel serial(ports, pollPoint);
  DiskFiles files;
  Platform platform{console, serial, files, clock, pollPoint};
  Program program(platform);
  try {
    int status = program.run();
    return {status, program.exitMessage};
  } catch (const PlatformError& error) {
    // Before the error recovery is installed a failure ends the run.
    return {1, error.what()};
  }
}

}  // namespace
}  // namespace orvex

int main() {
  int signal = 0;
  try {
    orvex::Outcome outcome = orvex::runProgram();
    if (!outcome.message.empty()) std::fprintf(stderr, "orvex: %s\n", outcome.message.c_str());
    return outcome.status;
  } catch (const orvex::TerminationRequested& request) {
    signal = request.signal();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvex: %s\n", e.what());
    return 1;
  }
  orvex::exitForSignal(signal);
}
