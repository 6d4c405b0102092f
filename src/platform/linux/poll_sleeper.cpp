#include "platform/linux/poll_sleeper.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <system_error>

#include "platform/linux/process_signals.h"

namespace orvex {

PollSleeper::PollSleeper(Clock& clock) : clock_(clock) { installSignalHandlers(); }

int PollSleeper::timeoutMs(double now, double wake) {
  if (std::isinf(wake) || std::isnan(wake)) return -1;
  const double ms = std::ceil((wake - now) * 1000.0);
  if (ms <= 0) return 0;
  if (ms >= INT_MAX) return INT_MAX;
  return static_cast<int>(ms);
}

short PollSleeper::pollEventsFor(short wanted) {
  short events = 0;
  if (wanted & readiness::Readable) events |= POLLIN;
  if (wanted & readiness::Writable) events |= POLLOUT;
  return events;
}

short PollSleeper::readinessOf(short revents) {
  short ready = 0;
  if (revents & POLLIN) ready |= readiness::Readable;
  if (revents & POLLOUT) ready |= readiness::Writable;
  if (revents & POLLHUP) ready |= readiness::HungUp;
  if (revents & POLLERR) ready |= readiness::Failed;
  if (revents & POLLNVAL) ready |= readiness::Invalid;
  return ready;
}

void PollSleeper::sleep(std::vector<WakeSource*>& sources, double deadline, bool) {
  std::vector<pollfd> fds;
  std::vector<short> revents(sources.size(), 0);
  for (;;) {
    for (auto& hook : hooks_) hook();
    throwIfTerminationRequested();

    double wake = deadline;
    fds.clear();
    for (WakeSource* source : sources) {
      wake = std::min(wake, source->nextDeadline());
      // poll() passes over a descriptor of -1.
      fds.push_back({source->descriptor(), pollEventsFor(source->pollEvents()), 0});
    }
    const int signalFd = signalWakeDescriptor();
    fds.push_back({signalFd, POLLIN, 0});

    const int ready = ::poll(fds.data(), fds.size(), timeoutMs(clock_.now(), wake));
    if (ready < 0) {
      if (errno == EINTR) {
        throwIfTerminationRequested();
        continue;  // another signal (a window-size change): its byte is in the pipe
      }
      throw std::system_error(errno, std::generic_category(), "poll");
    }
    bool sourceReady = false;
    for (std::size_t i = 0; i < sources.size(); ++i) {
      revents[i] = readinessOf(fds[i].revents);
      sourceReady = sourceReady || revents[i] != 0;
    }
    if (fds.back().revents != 0) {
      drainSignalWake();
      throwIfTerminationRequested();
      // A window-size change: the hooks redraw; keep sleeping unless there is more to do.
      if (!sourceReady && clock_.now() < wake) continue;
    }
    break;
  }
  // A source may leave the list while it is served; serve the ones that were polled.
  const std::vector<WakeSource*> polled = sources;
  for (std::size_t i = 0; i < polled.size(); ++i) polled[i]->service(revents[i]);
}

}  // namespace orvex
