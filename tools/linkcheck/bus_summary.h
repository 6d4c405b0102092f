#pragma once
// What went over the bus, summed up: frames per command, the radio's answers and how long they
// took, refusals, collisions and fragments. Fed by the monitor as it listens and by --decode from
// a trace of orvex or the simulated radio's frame log.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "civ/bus_trace.h"
#include "civ/frame_reading.h"

namespace orvex::linkcheck {

struct Recording;
struct RecordedPiece;

class BusSummary {
 public:
  // A piece seen at `time` (seconds, never decreasing). For a whole frame that answers a
  // request seen before: that request and how long the answer took.
  std::optional<RequestPairing::Answered> add(double time, const BusPiece& piece);
  // The end of the recording: requests still open got no answer.
  void finish(double time);
  // Sum up a whole recording.
  void add(const Recording& recording);
  // The same a piece at a time, as a recording is read; finishRecording() at its end.
  void add(const RecordedPiece& recorded);
  void finishRecording() { finish(lastTime_); }

  int frames() const { return frames_; }
  // The summary, one line each; without `answers` (a recording that holds no answers, as the
  // simulated radio's frame log) nothing is said of them.
  std::vector<std::string> lines(bool answers = true) const;

 private:
  std::map<std::string, int> perCommand_;
  RequestPairing pairing_;
  std::vector<double> answerTimes_;
  int frames_ = 0, unanswered_ = 0, refusals_ = 0, collisions_ = 0, fragments_ = 0;
  double lastTime_ = 0;  // of the recording's last piece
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
// passed over) or of the simulated radio's frame log ("0.298 FE FE 28 02 03 FD"), read one at a
// time, each piece handed on as its line is read, so a recording of any length is read in the
// room of one line.
class RecordingReader {
 public:
  explicit RecordingReader(std::function<void(RecordedPiece&&)> piece) : piece_(std::move(piece)) {}
  // One line, without its line end.
  void line(std::string_view text);
  // A line too long to be a line of either kind, counted without being read.
  void overlongLine();

  int lines() const { return lines_; }
  int unreadable() const { return unreadable_; }
  int traceLines() const { return traceLines_; }

 private:
  bool traceLine(std::string_view line);
  bool frameLogLine(std::string_view line);
  void addPieces(double time, std::string_view hex);

  std::function<void(RecordedPiece&&)> piece_;
  int lines_ = 0, unreadable_ = 0, traceLines_ = 0;
  bool runBegun_ = false;  // a run's first line seen, its pieces not yet
  bool anyRun_ = false;
};

// The longest line a recording's reader takes: far more than any trace line.
inline constexpr std::size_t kLongestRecordingLine = 64 * 1024;

// A whole recording in memory.
Recording readRecording(std::string_view text);

}  // namespace orvex::linkcheck
