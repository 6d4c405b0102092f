#pragma once
// The memory record as the running program keeps it: read at start-up, noted at every write of a
// channel, saved at once with the careful save. A failed save never interrupts the write it
// follows: the note waits to be shown on the window's last row, and the next write tries again.

#include <optional>
#include <string>

#include "core/devices.h"
#include "core/memory_record.h"
#include "platform/clock.h"

namespace orvex {

class MemoryBook {
 public:
  MemoryBook(Devices& devices, Clock& clock) : devices_(devices), clock_(clock) {}

  // The record from its file. A missing file is an empty record; a file not to trust is kept as
  // ORVEX.MEM.bak and the record starts empty, with a note saying so.
  void load();

  // Channel `channel` now holds what a write's frames carried; saved at once.
  void note(int channel, std::uint32_t hz, std::optional<ModeCode> mode, std::string name,
            MemoryWrite how);
  // Channel `channel` was written with contents the program does not know: it is unknown again.
  void forget(int channel);

  const MemoryRecord& record() const { return record_; }
  MemoryLimits limits = defaultMemoryLimits();

  // What the operator should read about the record, for the window's last row; empty when
  // nothing. A failed save stays until a save succeeds; the start-up note is shown once.
  std::string takeNote();

 private:
  void save();

  Devices& devices_;
  Clock& clock_;
  MemoryRecord record_;
  std::string saveProblem_;
  std::string loadNote_;
  bool saveHeld_ = false;
};

}  // namespace orvex
