/*
 * Turns bus traffic into counts, answer times and report lines. RecordingReader tries each text
 * line as a trace line, then as a frame log line, splits its hex into pieces and hands them to its
 * callback; readRecording gathers them in a Recording. BusSummary counts the pieces and matches
 * requests to answers through pairing_. finish() must run before lines(), or requests still open
 * are missing from the report.
 */
#include "linkcheck/bus_summary.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "platform/text_helpers.h"
#include "platform/trace.h"

namespace orvex::linkcheck {

std::optional<RequestPairing::Answered> BusSummary::add(double time, const BusPiece& piece) {
  switch (piece.kind) {
    case PieceKind::Collision: ++collisions_; return std::nullopt;
    case PieceKind::Fragment: ++fragments_; return std::nullopt;
    case PieceKind::Frame: break;
  }
  const CivFrame& frame = piece.frame;
  ++frames_;
  ++perCommand_[frameName(frame)];
  if (frame.command() == busRefused) ++refusals_;
  if (expectsAnswer(frame)) {
    // Requests that sent() gives up as this one goes out count as unanswered.
    unanswered_ += static_cast<int>(pairing_.sent(frame, time).size());
    return std::nullopt;
  }
  if (!isAnswer(frame)) return std::nullopt;
  std::vector<RequestPairing::Unanswered> givenUp;
  std::optional<RequestPairing::Answered> pair = pairing_.answered(frame, time, &givenUp);
  unanswered_ += static_cast<int>(givenUp.size());
  if (pair) answerTimes_.push_back(pair->took);
  return pair;
}

void BusSummary::finish(double time) {
  unanswered_ += static_cast<int>(pairing_.giveUp(time).size());
}

void BusSummary::add(const RecordedPiece& recorded) {
  // Times start again with a new run, so open requests are closed at the previous run's last time
  // before the new piece goes in; otherwise an answer could be paired across runs.
  if (recorded.newRun) finish(lastTime_);
  add(recorded.time, recorded.piece);
  lastTime_ = recorded.time;
}

void BusSummary::add(const Recording& recording) {
  for (const RecordedPiece& p : recording.pieces) add(p);
  finishRecording();
}

std::vector<std::string> BusSummary::lines(bool answers) const {
  std::vector<std::string> out;
  out.push_back("frames: " + std::to_string(frames_));
  for (const auto& [name, count] : perCommand_)
    out.push_back("  " + name + ": " + std::to_string(count));
  std::string answered = "answered: " + std::to_string(answerTimes_.size());
  if (!answerTimes_.empty()) {
    std::vector<double> sorted = answerTimes_;
    std::sort(sorted.begin(), sorted.end());
    std::size_t n = sorted.size();
    // An even count takes the mean of the middle two: 0.02, 0.04, 0.06 and 0.10 give (0.04 + 0.06)
    // / 2 = 0.05.
    double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    answered +=
        ", median " + traceSeconds(median) + " s, slowest " + traceSeconds(sorted.back()) + " s";
  }
  if (answers) {
    out.push_back(answered);
    out.push_back("no reply: " + std::to_string(unanswered_));
  }
  out.push_back("refusals (FA): " + std::to_string(refusals_));
  out.push_back("collisions (FC): " + std::to_string(collisions_));
  out.push_back("fragments: " + std::to_string(fragments_));
  return out;
}

namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Trace lines are blank-padded, and a file written on another system may end them with CR.
std::string_view trimmed(std::string_view s) { return orvex::trimmed(s, " \r"); }

// A number at the start of `s` and what follows it; nothing when there is none.
std::optional<double> leadingNumber(std::string_view& s) {
  // strtod needs a terminated string, which a view does not promise; copying at most 32 characters
  // keeps this cheap on long lines.
  std::string text(s.substr(0, std::min<std::size_t>(s.size(), 32)));
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return std::nullopt;
  s.remove_prefix(static_cast<std::size_t>(end - text.c_str()));
  return value;
}

}  // namespace

void RecordingReader::addPieces(double time, std::string_view hex) {
  // Callers must have checked that the hex reads, as the result is dereferenced untested. The
  // first piece after a begin line takes the new-run mark, unless no pieces were added before it.
  for (BusPiece& p : splitBus(*bytesOfHex(hex))) {
    piece_({time, std::move(p), runBegun_ && anyRun_});
    runBegun_ = false;
  }
  anyRun_ = true;
}

// "2026-12-20 12:00:10.000    10.000  to radio    FE FE ...  set frequency 7040 kHz"
bool RecordingReader::traceLine(std::string_view line) {
  // The length test comes first so the fixed positions can be indexed; the stamp fills 0 to 22.
  if (line.size() < 24 || line[4] != '-' || line[10] != ' ' || line[13] != ':' || line[19] != '.')
    return false;
  std::string_view rest = trimmed(line.substr(23));
  std::optional<double> since = leadingNumber(rest);
  if (!since) return false;
  rest = trimmed(rest);
  ++traceLines_;
  if (startsWith(rest, "trace ") && rest.ends_with(" begins")) runBegun_ = true;
  for (std::string_view what : {"to radio ", "from radio "}) {
    if (!startsWith(rest, what)) continue;
    std::string_view detail = trimmed(rest.substr(what.size()));
    // The first double blank ends the hex; the padding before it must already be trimmed, or the
    // search would stop there.
    std::string_view hex = detail.substr(0, detail.find("  "));
    if (!bytesOfHex(hex) || hex.empty()) return false;
    addPieces(*since, hex);
    return true;
  }
  return true;  // an event, our echo, terminal bytes: nothing of the bus to count
}

// "0.298 FE FE 28 02 03 FD" or "... (not for us)"
bool RecordingReader::frameLogLine(std::string_view line) {
  std::optional<double> time = leadingNumber(line);
  if (!time || line.empty() || line.front() != ' ') return false;
  // A closing note is cut off because it would fail as hex; without one, find() gives npos and the
  // whole rest is taken.
  std::string_view hex = trimmed(line.substr(0, line.find(" (")));
  if (hex.empty() || !bytesOfHex(hex)) return false;
  addPieces(*time, hex);
  return true;
}

void RecordingReader::line(std::string_view text) {
  if (trimmed(text).empty()) return;
  ++lines_;
  if (!traceLine(text) && !frameLogLine(text)) ++unreadable_;
}

void RecordingReader::overlongLine() {
  ++lines_;
  ++unreadable_;
}

Recording readRecording(std::string_view text) {
  Recording r;
  RecordingReader reader([&r](RecordedPiece&& p) { r.pieces.push_back(std::move(p)); });
  while (!text.empty()) {
    std::size_t end = std::min(text.find('\n'), text.size());
    if (end > kLongestRecordingLine)
      reader.overlongLine();
    else
      reader.line(text.substr(0, end));
    // The last line may lack its newline: for "ab" end is 2, and min(3, 2) keeps the removal
    // within the text.
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  r.lines = reader.lines();
  r.unreadable = reader.unreadable();
  r.traceLines = reader.traceLines();
  return r;
}

}  // namespace orvex::linkcheck
