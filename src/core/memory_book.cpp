/*
 * Holds the channel record in memory and writes all of it back after a change. load fills it or
 * leaves it empty; note and forget alter it and then call save. File failures come back as values
 * and become text in saveProblem_ or loadNote_, which takeNote hands out. saveHeld_ blocks every
 * save until load runs again.
 */
#include "core/memory_book.h"

#include <utility>

namespace orvex {

namespace {

std::string causeOf(const PlatformError& e) { return std::string(e.text()); }

}  // namespace

void MemoryBook::load() {
  record_ = {};
  saveHeld_ = false;
  saveProblem_.clear();
  loadNote_.clear();
  std::string bytes;
  if (std::optional<PlatformError> failed = devices_.tryReadFile(kMemoryRecordFile, bytes)) {
    // A missing file is the normal first run, so it leaves no note.
    if (failed->number() != errnum::FileNotFound)
      loadNote_ = std::string(kMemoryRecordFile) + " NOT READ (" + causeOf(*failed) +
                  "): NO CHANNEL IS KNOWN";
    return;
  }
  MemoryRecordRead read = parseMemoryRecord(bytes, limits);
  if (read.problem.empty()) {
    record_ = std::move(read.record);
    return;
  }
  // The file stays whole beside the record that starts anew, so nothing of it is lost.
  // A file that could not be kept is not overwritten either: this run records nothing.
  if (std::optional<PlatformError> failed =
          devices_.tryKeepCopy(kMemoryRecordFile, kMemoryRecordCopy)) {
    saveHeld_ = true;
    saveProblem_ = std::string(kMemoryRecordFile) + " " + read.problem + "; NOT COPIED (" +
                   causeOf(*failed) + "): NOT SAVED THIS RUN";
    return;
  }
  loadNote_ = std::string(kMemoryRecordFile) + " KEPT AS " + kMemoryRecordCopy + ", " +
              read.problem + ": NO CHANNEL IS KNOWN";
}

void MemoryBook::note(int channel, std::uint32_t hz, std::optional<ModeCode> mode, std::string name,
                      MemoryWrite how) {
  record_.channels[channel] =
      MemoryChannel{hz, mode, std::move(name), how, memoryTimeText(clock_.localTime())};
  save();
}

void MemoryBook::forget(int channel) {
  // Erasing an unknown channel changes nothing, so the file is not rewritten.
  if (record_.channels.erase(channel) > 0) save();
}

void MemoryBook::save() {
  if (saveHeld_) return;
  std::optional<PlatformError> failed =
      devices_.tryReplaceFile(kMemoryRecordFile, memoryRecordBytes(record_));
  saveProblem_ = failed ? std::string(kMemoryRecordFile) + " NOT SAVED (" + causeOf(*failed) +
                              "): THE NEXT WRITE TRIES AGAIN"
                        : "";
}

std::string MemoryBook::takeNote() {
  // A save problem goes first and is repeated at each call; loadNote_ stays stored meanwhile and
  // is emptied only when handed out.
  if (!saveProblem_.empty()) return saveProblem_;
  return std::exchange(loadNote_, {});
}

}  // namespace orvex
