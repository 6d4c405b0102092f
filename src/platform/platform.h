#pragma once
// What the program is given of the machine: the console, the serial channel, the files, the clock
// and the poll point. The real Linux set and the virtual test set fill the same record.

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/poll_point.h"
#include "platform/serial.h"

namespace orvex {

struct Platform {
  Console& console;
  SerialChannel& serial;
  FileSystem& files;
  Clock& clock;
  PollPoint& pollPoint;
};

}  // namespace orvex
