#include "platform/linux/linux_platform.h"

#include <utility>

namespace orvex {

LinuxPlatform::LinuxPlatform(TermiosPortConfig portConfig)
    : sleeper(clock),
      pollPoint(clock, sleeper),
      screen(clock),
      bell(screen),
      console(pollPoint, screen, bell, clock),
      ports(clock, std::move(portConfig)),
      serial(ports, pollPoint) {
  screen.show(console.video());
  pollPoint.addSource(screen);
  sleeper.addPreSleepHook([this] { screen.flush(); });
}

LinuxPlatform::~LinuxPlatform() { pollPoint.removeSource(screen); }

}  // namespace orvex
