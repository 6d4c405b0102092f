#pragma once
// The trace's file: opened for appending when the program starts, written at the poll point.
// A write that fails, or a file that has been removed, ends the tracing with its reason. The file
// may be a FIFO or a pipe to another program: it is written without waiting, and what the reader
// has not room for is dropped and counted, so a slow or stopped reader never holds up the program.

#include <string>
#include <string_view>

#include "platform/trace.h"

namespace orvex {

class TraceFile : public TraceSink {
 public:
  // Opens (creates) `path` for appending; std::runtime_error naming it when that fails, or when
  // it is a FIFO or pipe no program reads from.
  explicit TraceFile(std::string path);
  ~TraceFile() override;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  bool append(std::string_view text) override;
  std::string failure() const override { return failure_; }
  const std::string& path() const { return path_; }
  // Lines left out whole or in part because the reader had no room for them.
  long dropped() const { return dropped_; }

 private:
  std::string path_;
  int fd_ = -1;
  std::string failure_;
  std::string rest_;  // the unwritten end of a line begun, written before anything else
  long dropped_ = 0;
};

}  // namespace orvex
