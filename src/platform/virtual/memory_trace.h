#pragma once
// A trace kept in memory, for tests: its lines, and a disk that can be made full.

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/trace.h"

namespace orvex {

class MemoryTrace : public TraceSink {
 public:
  bool append(std::string_view text) override {
    if (full) return false;
    text_ += text;
    return true;
  }
  std::string failure() const override { return full ? "TRACE: No space left on device" : ""; }

  const std::string& text() const { return text_; }
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    std::istringstream in(text_);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }
  bool full = false;

 private:
  std::string text_;
};

}  // namespace orvex
