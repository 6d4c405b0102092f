#pragma once
// The trace's file: opened for appending when the program starts, written at the poll point.
// A write that fails, or a file that has been removed, ends the tracing with its reason.

#include <string>
#include <string_view>

#include "platform/trace.h"

namespace orvex {

class TraceFile : public TraceSink {
 public:
  // Opens (creates) `path` for appending; std::runtime_error naming it when that fails.
  explicit TraceFile(std::string path);
  ~TraceFile() override;
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  bool append(std::string_view text) override;
  std::string failure() const override { return failure_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
  std::string failure_;
};

}  // namespace orvex
