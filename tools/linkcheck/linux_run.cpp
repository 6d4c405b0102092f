// The check on this machine's serial ports: the program's own port table, clock and poll point,
// with no screen taken over.

#include "core/settings.h"
#include "linkcheck/link_check.h"
#include "platform/error.h"
#include "platform/linux/disk_files.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/poll_sleeper.h"
#include "platform/linux/process_signals.h"
#include "platform/linux/termios_port.h"

namespace orvex::linkcheck {

int runLinkCheck(const Arguments& arguments, const Output& out) {
  installSignalHandlers();  // an interrupt unwinds, so the port is put back
  std::optional<std::string> settings;
  try {
    DiskFiles files;
    settings = files.readFile(kSettingsFile);
  } catch (const PlatformError&) {
  }
  PortChoice port = choosePort(arguments, settings);
  LinuxClock clock;
  PollSleeper sleeper(clock);
  PollPoint pollPoint(clock, sleeper);
  auto tables = [&](int baud) {
    TermiosPortConfig config;
    config.line.baud = baud;
    config.device1 = port.path;
    return std::make_unique<TermiosPortTable>(clock, std::move(config));
  };
  LinkCheck check(pollPoint, tables, port, out);
  return check.run();
}

}  // namespace orvex::linkcheck
