#pragma once
// The trace: one line per event on the serial channel and around it (bytes each way, the port
// opened and closed, status requests, error numbers, terminal mode, network clients), appended to
// a file while the program runs. Recording only notes the event and its time; the lines are made
// and written at the poll point before it sleeps, so tracing changes no timing, and a trace that
// cannot be written turns itself off and says why once, at the end.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace orvex {

// Where the lines go: a file appended to, or memory in tests.
class TraceSink {
 public:
  virtual ~TraceSink() = default;
  // Adds `text` to the end; false when it could not be written whole (failure() says why).
  virtual bool append(std::string_view text) = 0;
  virtual std::string failure() const = 0;
};

// One line of the trace before its times are written: when, what (a direction or an event's
// kind), and the rest.
struct TraceLine {
  double time = 0;
  std::string what;
  std::string detail;
};

// How the bytes of the channel read: the CI-V link above the platform splits them into frames and
// pairs replies with requests. Without a reader, bytes are traced as bytes.
class TraceReader {
 public:
  virtual ~TraceReader() = default;
  virtual void sent(double time, std::string_view bytes, std::vector<TraceLine>& out) = 0;
  virtual void received(double time, std::string_view bytes, std::vector<TraceLine>& out) = 0;
  // The port closed: what was open of a frame is cut.
  virtual void closed(double time, std::vector<TraceLine>& out) = 0;
  // The program waits for the operator again: the requests it waited for went unanswered.
  virtual void idle(double time, std::vector<TraceLine>& out) = 0;
  // The end of the trace: what is open is cut, every request still open went unanswered.
  virtual void end(double time, std::vector<TraceLine>& out) = 0;
  // Nothing has been received since before `time`: what waited for a quiet line is written.
  virtual void quiet(double time, std::vector<TraceLine>& out) = 0;
  // When quiet() would next write something (+infinity when nothing waits).
  virtual double quietAt() const = 0;
};

class Trace {
 public:
  explicit Trace(Clock& clock) : clock_(clock) {}
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  // Trace from now on into `sink` (kept by the caller); times since start count from here.
  void start(TraceSink& sink);
  bool on() const { return sink_ != nullptr; }
  // The reader of the bytes; its lines so far are made first (nullptr: bytes as bytes).
  void setReader(TraceReader* reader);

  void sent(std::string_view bytes) {
    if (sink_) record(Kind::Sent, bytes);
  }
  void received(std::string_view bytes) {
    if (sink_) record(Kind::Received, bytes);
  }
  void portOpened(std::string_view text) {
    if (sink_) record(Kind::Opened, text);
  }
  void portClosed(std::string_view text) {
    if (sink_) record(Kind::Closed, text);
  }
  // A line of its own: `what` names the kind of event ("status", "error", "terminal", "client"),
  // `detail` says what happened.
  void note(std::string_view what, std::string_view detail);
  // From here the channel's bytes are traced as bytes, to and from `farEnd` ("terminal"), until
  // the port closes after bytesAsFrames().
  void bytesAsBytes(std::string_view farEnd);
  void bytesAsFrames();

  // At the poll point: make the lines of what was recorded and write them. `forKey` says the
  // program is about to wait for the operator.
  void flush(bool forKey);
  // When the poll point is to wake for the trace's sake, so that bytes waiting for a quiet line
  // are written soon after it has been quiet (+infinity when nothing waits).
  double wakeAt() const;
  // The end of the run: what is still open is closed, every line is written.
  void finish();
  // Why tracing stopped before the end ("" while it works or was never on).
  const std::string& failure() const { return failure_; }

  // A status request, or anything with a length, from its start to its end.
  class Span {
   public:
    Span(Trace& trace, std::string_view what, std::string_view name);
    ~Span();
    Span(const Span&) = delete;
    Span& operator=(const Span&) = delete;

   private:
    Trace& trace_;
    std::string what_, name_;
    double start_;
  };

 private:
  enum class Kind { Sent, Received, Opened, Closed, Note, Bytes, Frames };
  struct Record {
    Kind kind;
    double time;
    std::string text;
    std::string what;  // for notes
  };
  void record(Kind kind, std::string_view text, std::string_view what = {});
  void makeLines(bool forKey);
  void write();

  Clock& clock_;
  TraceSink* sink_ = nullptr;
  TraceReader* reader_ = nullptr;
  std::string farEnd_;          // not empty while bytes are traced as bytes
  bool framesAtClose_ = false;  // back to frames once the far end's port has closed
  double start_ = 0;
  std::vector<Record> records_;
  std::vector<TraceLine> lines_;
  std::string failure_;
  bool finished_ = false;
};

// "FE FE 28 02 03 FD": upper-case hex, one blank between bytes.
std::string hexText(std::string_view bytes);
// "2026-12-20 12:00:01.234" for a moment `ago` seconds before `now`.
std::string traceWallText(const LocalTime& now, double ago);
// "0.1", "0.143": seconds to the millisecond, no trailing zeros.
std::string traceSeconds(double seconds);
// The line as written: wall clock, seconds since start, what, the rest.
std::string traceLineText(const std::string& wall, double sinceStart, const TraceLine& line);

}  // namespace orvex
