#pragma once
// What went over the bus, summed up: frames per command, the radio's answers and how long they
// took, refusals, collisions and fragments. Fed by the monitor as it listens and by --decode from
// a trace of orvex or the simulated radio's frame log.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "civ/bus_trace.h"
#include "civ/frame_reading.h"

namespace orvex::linkcheck {

struct Recording;

class BusSummary {
 public:
  // A piece seen at `time` (seconds, never decreasing). For a whole frame that answers a
  // request seen before: that request and how long the answer took.
  std::optional<RequestPairing::Answered> add(double time, const BusPiece& piece);
  // The end of the recording: requests still open got no answer.
  void finish(double time);
  // Sum up a whole recording.
  void add(const Recording& recording);

  int frames() const { return frames_; }
  // The summary, one line each; without `answers` (a recording that holds no answers, as the
  // simulated radio's frame log) nothing is said of them.
  std::vector<std::string> lines(bool answers = true) const;

 private:
  std::map<std::string, int> perCommand_;
  RequestPairing pairing_;
  std::vector<double> answerTimes_;
  int frames_ = 0, unanswered_ = 0, refusals_ = 0, collisions_ = 0, fragments_ = 0;
};

// The bus as a recording shows it: the pieces with their times. A trace appended to by several
// runs counts time from each run's start; `newRun` marks the first piece of a run after the first.
struct RecordedPiece {
  double time = 0;
  BusPiece piece;
  bool newRun = false;
};
struct Recording {
  std::vector<RecordedPiece> pieces;
  int lines = 0;       // lines read
  int unreadable = 0;  // lines of neither kind
  int traceLines = 0;  // lines of an orvex trace: the radio's answers are in it
};

// The lines of an orvex trace (frames to and from the radio; our echo and the other events are
// passed over) or of the simulated radio's frame log ("0.298 FE FE 28 02 03 FD").
Recording readRecording(std::string_view text);

}  // namespace orvex::linkcheck
