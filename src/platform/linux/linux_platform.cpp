#include "platform/linux/linux_platform.h"

#include <utility>

namespace orvex {

LinuxPlatform::LinuxPlatform(TermiosPortConfig portConfig)
    : sleeper(clock),
      pollPoint(clock, sleeper),
      screen(clock),
      bell(screen),
      tones(clock, bell),
      console(pollPoint, screen, tones, clock),
      ports(clock, std::move(portConfig)),
      serial(ports, pollPoint) {
  screen.show(console.video());
  pollPoint.addSource(screen);
  pollPoint.addSource(tones);
  sleeper.addPreSleepHook([this] { screen.flush(); });
  screen.askForScreenSize(pollPoint);
}

LinuxPlatform::~LinuxPlatform() {
  pollPoint.removeSource(tones);
  pollPoint.removeSource(screen);
}

}  // namespace orvex
