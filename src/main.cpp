// orvex: remote control of an Icom HF transceiver over the CI-V bus, on an 80 x 25 text screen.
// Everything it needs lives in the current folder: ORVEX.PIF, ORVEX.DIR, the four screen images,
// and COM1 / COM2 when the serial ports are not the machine's first two.

#include "app/program.h"
#include "app/shipped_files.h"
#include "platform/linux/installed_folder.h"
#include "platform/linux/linux_platform.h"
#include "platform/linux/process_exit.h"

// The shipped files' folder as installed: relative to the installation (beside bin/), and where
// the build meant to install it.
#ifndef ORVEX_SHARE_DIR
#define ORVEX_SHARE_DIR ""
#endif
#ifndef ORVEX_SHARE_SUBDIR
#define ORVEX_SHARE_SUBDIR "share/orvex"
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
      // A shipped file missing at the first start: say where the installed copies are.
      std::string note =
          orvex::shippedFilesNote(error, program.services.recovery.installed(),
                                  orvex::installedFolder(ORVEX_SHARE_SUBDIR, ORVEX_SHARE_DIR));
      if (note.empty()) throw;
      return orvex::RunOutcome{1, error.what(), note};
    }
  });
}
