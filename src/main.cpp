// orvex: remote control of an Icom HF transceiver over the CI-V bus, on an 80 x 25 text screen.
// Everything it needs lives in the current folder: ORVEX.PIF, ORVEX.DIR, the four screen images,
// and COM1 / COM2 when the serial ports are not the machine's first two.

#include "app/port_setting_note.h"
#include "app/program.h"
#include "app/shipped_files.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/process_exit.h"

#ifndef ORVEX_SHARE_DIR
#define ORVEX_SHARE_DIR ""
#endif

int main() {
  // The terminal, the serial port and the poll point live inside the body, so every way out of
  // it (the operator's exit, a failure, a termination signal) gives the terminal back before
  // anything is printed.
  return orvex::runToExit("orvex", [] {
    orvex::LinuxPlatform linux;
    orvex::Platform platform = linux.platform();
    orvex::Program program(platform);
    try {
      int status = program.run();
      return orvex::RunOutcome{status, program.exitMessage};
    } catch (const orvex::PlatformError& error) {
      // A shipped file missing at the first start: say where the installed copies are; the
      // controller port missing: which setting names it and how to get past it.
      const bool installed = program.services.recovery.installed();
      std::string note = orvex::shippedFilesNote(error, installed, ORVEX_SHARE_DIR);
      if (note.empty()) note = orvex::portSettingNote(error, installed, program.services.settings);
      if (note.empty()) throw;
      return orvex::RunOutcome{1, error.what(), note};
    }
  });
}
