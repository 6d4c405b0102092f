#include "platform/poll_point.h"

#include <algorithm>

namespace orvex {

void PollPoint::addSource(WakeSource& source) {
  if (std::find(sources_.begin(), sources_.end(), &source) == sources_.end())
    sources_.push_back(&source);
}

void PollPoint::removeSource(WakeSource& source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), &source), sources_.end());
}

bool PollPoint::serveEvents() {
  bool served = eventServer_ && eventServer_();
  while (!deferred_.empty()) {
    std::vector<std::function<void()>> work = std::move(deferred_);
    deferred_.clear();
    for (auto& w : work) w();
    served = true;
  }
  return served;
}

void PollPoint::wait(double deadline, WaitFor what, Events events) {
  // A handler that ran may have used up the caller's wait: let the caller look again first.
  if (events == Events::Serve && serveEvents()) return;
  if (clock_.now() >= deadline) return;
  trace_.flush(what == WaitFor::Key);
  sleeper_.sleep(sources_, deadline, what == WaitFor::Key);
  while (!afterSleep_.empty()) {
    std::vector<std::function<void()>> work = std::move(afterSleep_);
    afterSleep_.clear();
    for (auto& w : work) w();
  }
  if (events == Events::Serve) serveEvents();
}

}  // namespace orvex
