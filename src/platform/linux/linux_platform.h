#pragma once
// The whole real platform in one object: the monotonic clock, the poll() sleeper and the poll
// point, the terminal screen with its bell, the sound device's tones, the console on it, the
// termios serial ports and the channel on them, and the files of the current folder. Declared in
// the order they are made, so they go in reverse: the serial line first, the terminal near the
// last.

#include "platform/console.h"
#include "platform/linux/alsa_tone.h"
#include "platform/linux/bell_tone.h"
#include "platform/linux/disk_files.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/poll_sleeper.h"
#include "platform/linux/terminal_screen.h"
#include "platform/linux/termios_port.h"
#include "platform/platform.h"
#include "platform/poll_point.h"
#include "platform/serial.h"

namespace orvex {

class LinuxPlatform {
 public:
  // Takes over the terminal (std::runtime_error when there is none) and notes which serial
  // ports the current folder links.
  explicit LinuxPlatform(TermiosPortConfig portConfig = {});
  ~LinuxPlatform();
  LinuxPlatform(const LinuxPlatform&) = delete;
  LinuxPlatform& operator=(const LinuxPlatform&) = delete;

  Platform platform() { return Platform{console, serial, files, clock, pollPoint}; }

  LinuxClock clock;
  PollSleeper sleeper;
  PollPoint pollPoint;
  TerminalScreen screen;
  BellTone bell;
  AlsaTone tones;  // the sound device, or the bell where there is none
  Console console;
  TermiosPortTable ports;
  SerialChannel serial;
  DiskFiles files;
};

}  // namespace orvex
