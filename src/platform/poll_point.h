#pragma once
// The one poll point: every waiting or polling loop of the program passes through here. It serves
// pending receive events between the program's steps and otherwise sleeps until a key, a byte or
// the next deadline, so an idle program uses no CPU.

#include <functional>
#include <limits>
#include <vector>

#include "platform/clock.h"
#include "platform/trace.h"

namespace orvex {

inline constexpr double kNoDeadline = std::numeric_limits<double>::infinity();

// What a source waits for on its descriptor and what it was found ready for, as a set of bits.
// Each sleeper maps them onto its own system's names.
namespace readiness {
inline constexpr short Readable = 1;  // bytes to read (or an end of input)
inline constexpr short Writable = 2;  // room to write
inline constexpr short HungUp = 4;    // the far end has gone (told even when not asked for)
inline constexpr short Failed = 8;    // an error on the descriptor (likewise)
inline constexpr short Invalid = 16;  // the descriptor is not open (likewise)
}  // namespace readiness

// Something the poll point sleeps on: a descriptor, a deadline of its own, or both.
class WakeSource {
 public:
  virtual ~WakeSource() = default;
  virtual int descriptor() const { return -1; }  // -1: nothing to poll
  virtual short pollEvents() const { return readiness::Readable; }
  virtual double nextDeadline() const { return kNoDeadline; }  // monotonic seconds
  // Called after every sleep with the readiness found for descriptor() (0 when none or not ready).
  virtual void service(short revents) = 0;
};

// How the poll point sleeps: poll() on real descriptors, or a virtual clock moved forward in tests.
class Sleeper {
 public:
  virtual ~Sleeper() = default;
  // Sleep until `deadline` (monotonic) or until one of `sources` is ready, then service them.
  // `forKey` tells a test sleeper that the program is waiting for the operator.
  virtual void sleep(std::vector<WakeSource*>& sources, double deadline, bool forKey) = 0;
};

enum class Events { Serve, Hold };
enum class WaitFor { Key, Time };

class PollPoint {
 public:
  PollPoint(Clock& clock, Sleeper& sleeper)
      : clock_(clock), sleeper_(sleeper), trace_(clock), traceWake_(trace_) {
    sources_.push_back(&traceWake_);
  }

  void addSource(WakeSource& source);
  void removeSource(WakeSource& source);
  // The serial layer's routine that runs due receive handlers; returns true when one ran.
  void setEventServer(std::function<bool()> server) { eventServer_ = std::move(server); }

  // Serve due receive events (unless held), then sleep until something happens or `deadline`.
  void wait(double deadline, WaitFor what = WaitFor::Key, Events events = Events::Serve);
  // Serve due receive events without sleeping; true when a handler ran.
  bool serveEvents();
  // Run `work` at this poll point as soon as the handler now running has returned, before the
  // interrupted step goes on (used for what must not run inside a handler).
  void defer(std::function<void()> work) { deferred_.push_back(std::move(work)); }
  // Run `work` once the sleep now under way has served every source: for what may not happen
  // while the sleeper still holds the list of sources (a source letting itself go).
  void afterSleep(std::function<void()> work) { afterSleep_.push_back(std::move(work)); }

  Clock& clock() { return clock_; }
  // The trace of the run, written here before every sleep.
  Trace& trace() { return trace_; }

 private:
  // The trace's own deadline: bytes it holds for a quiet line are written once it has been.
  class TraceWake : public WakeSource {
   public:
    explicit TraceWake(Trace& trace) : trace_(trace) {}
    double nextDeadline() const override { return trace_.wakeAt(); }
    void service(short) override {}  // the lines are written before the next sleep

   private:
    Trace& trace_;
  };

  Clock& clock_;
  Sleeper& sleeper_;
  Trace trace_;
  TraceWake traceWake_;
  std::vector<WakeSource*> sources_;
  std::function<bool()> eventServer_;
  std::vector<std::function<void()>> deferred_;
  std::vector<std::function<void()>> afterSleep_;
};

}  // namespace orvex
