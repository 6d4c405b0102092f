#pragma once
// Undoing a step however a scope is left, a failure included: a flag raised for the scope, or any
// other step put back.

#include <functional>
#include <utility>

namespace orvex {

// Runs `undo` when the scope ends.
class ScopeExit {
 public:
  explicit ScopeExit(std::function<void()> undo) : undo_(std::move(undo)) {}
  ~ScopeExit() {
    if (undo_) undo_();
  }
  ScopeExit(const ScopeExit&) = delete;
  ScopeExit& operator=(const ScopeExit&) = delete;

 private:
  std::function<void()> undo_;
};

// Raises a flag for a scope and lowers it however the scope is left.
class FlagRaised {
 public:
  explicit FlagRaised(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagRaised() { flag_ = false; }
  FlagRaised(const FlagRaised&) = delete;
  FlagRaised& operator=(const FlagRaised&) = delete;

 private:
  bool& flag_;
};

// Counts one more scope of a kind while it lives, so that nested scopes of it are known.
class DepthRaised {
 public:
  explicit DepthRaised(int& depth) : depth_(depth) { ++depth_; }
  ~DepthRaised() { --depth_; }
  DepthRaised(const DepthRaised&) = delete;
  DepthRaised& operator=(const DepthRaised&) = delete;

 private:
  int& depth_;
};

}  // namespace orvex
