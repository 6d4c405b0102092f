#pragma once
// The whole deterministic platform in one object: virtual clock, scripted keys, recorded tones,
// in-memory serial ports and files, a console and the poll point that ties them together.

#include "platform/console.h"
#include "platform/platform.h"
#include "platform/poll_point.h"
#include "platform/serial.h"
#include "platform/virtual/memory_files.h"
#include "platform/virtual/memory_serial.h"
#include "platform/virtual/memory_trace.h"
#include "platform/virtual/recording_tone.h"
#include "platform/virtual/scripted_keys.h"
#include "platform/virtual/virtual_clock.h"
#include "platform/virtual/virtual_sleeper.h"

namespace orvex {

struct VirtualPlatform {
  explicit VirtualPlatform(LocalTime start = {2026, 12, 20, 12 * 3600.0})
      : clock(start),
        keys(clock),
        sleeper(clock, keys),
        pollPoint(clock, sleeper),
        tones(clock),
        console(pollPoint, keys, tones, clock),
        ports(clock),
        serial(ports, pollPoint) {}

  Platform platform() { return Platform{console, serial, files, clock, pollPoint}; }

  MemoryTrace traceLines;  // the trace, when a test starts it (pollPoint.trace().start(traceLines))
  VirtualClock clock;
  ScriptedKeys keys;
  VirtualSleeper sleeper;
  PollPoint pollPoint;
  RecordingTone tones;
  Console console;
  MemoryPortTable ports;
  SerialChannel serial;
  MemoryFiles files;
};

}  // namespace orvex
