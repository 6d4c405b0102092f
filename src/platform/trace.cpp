#include "platform/trace.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

namespace orvex {

void Trace::start(TraceSink& sink) {
  sink_ = &sink;
  start_ = clock_.now();
  finished_ = false;
}

void Trace::setReader(TraceReader* reader) {
  if (sink_ && reader_ && reader != reader_) {
    // The reader's own end: what it holds open is closed before it goes.
    makeLines(false);
    if (farEnd_.empty()) reader_->end(clock_.now(), lines_);
  }
  reader_ = reader;
}

void Trace::record(Kind kind, std::string_view text, std::string_view what) {
  records_.push_back(Record{kind, clock_.now(), std::string(text), std::string(what)});
}

void Trace::note(std::string_view what, std::string_view detail) {
  if (sink_) record(Kind::Note, detail, what);
}

void Trace::bytesAsBytes(std::string_view farEnd) {
  if (sink_) record(Kind::Bytes, farEnd);
}

void Trace::bytesAsFrames() {
  if (sink_) record(Kind::Frames, {});
}

void Trace::makeLines(bool forKey) {
  for (Record& r : records_) {
    switch (r.kind) {
      case Kind::Sent:
      case Kind::Received: {
        bool sent = r.kind == Kind::Sent;
        if (!farEnd_.empty() || !reader_) {
          std::string far = farEnd_.empty() ? "port" : farEnd_;
          lines_.push_back({r.time, (sent ? "to " : "from ") + far, hexText(r.text)});
        } else if (sent) {
          reader_->sent(r.time, r.text, lines_);
        } else {
          reader_->received(r.time, r.text, lines_);
        }
        break;
      }
      case Kind::Opened:
        if (framesAtClose_) farEnd_.clear();
        framesAtClose_ = false;
        lines_.push_back({r.time, "port", r.text + " opened"});
        break;
      case Kind::Closed:
        if (reader_ && farEnd_.empty()) reader_->closed(r.time, lines_);
        lines_.push_back({r.time, "port", r.text + " closed"});
        if (framesAtClose_) farEnd_.clear();
        framesAtClose_ = false;
        break;
      case Kind::Note: lines_.push_back({r.time, std::move(r.what), std::move(r.text)}); break;
      case Kind::Bytes:
        if (reader_) reader_->closed(r.time, lines_);
        farEnd_ = r.text;
        break;
      case Kind::Frames:
        // Bytes still on their way from the far end arrive until its port has closed.
        framesAtClose_ = !farEnd_.empty();
        break;
    }
  }
  records_.clear();
  if (reader_ && farEnd_.empty()) reader_->quiet(clock_.now(), lines_);
  if (forKey && reader_ && farEnd_.empty()) reader_->idle(clock_.now(), lines_);
}

double Trace::wakeAt() const {
  if (!sink_ || !reader_ || !farEnd_.empty()) return std::numeric_limits<double>::infinity();
  return reader_->quietAt();
}

void Trace::write() {
  if (lines_.empty()) return;
  LocalTime wall = clock_.localTime();
  double now = clock_.now();
  std::string text;
  for (const TraceLine& line : lines_)
    text += traceLineText(traceWallText(wall, now - line.time), line.time - start_, line) + "\n";
  lines_.clear();
  if (!sink_->append(text)) {
    failure_ = sink_->failure();
    sink_ = nullptr;
    records_.clear();
  }
}

void Trace::flush(bool forKey) {
  if (!sink_) return;
  if (records_.empty() && !(forKey && reader_) && clock_.now() < wakeAt()) return;
  makeLines(forKey);
  write();
}

void Trace::finish() {
  if (!sink_ || finished_) return;
  finished_ = true;
  makeLines(false);
  if (reader_ && farEnd_.empty()) reader_->end(clock_.now(), lines_);
  write();
}

Trace::Span::Span(Trace& trace, std::string_view what, std::string_view name)
    : trace_(trace), what_(what), name_(name), start_(trace.clock_.now()) {
  trace_.note(what_, name_ + " begins");
}

Trace::Span::~Span() {
  if (trace_.on())
    trace_.note(what_, name_ + " took " + traceSeconds(trace_.clock_.now() - start_) + " s");
}

std::string hexText(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3);
  for (char c : bytes) {
    auto b = static_cast<unsigned char>(c);
    if (!out.empty()) out.push_back(' ');
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

std::string traceWallText(const LocalTime& now, double ago) {
  // Whole milliseconds since the start of today, then calendar arithmetic on UTC fields so that
  // a moment before midnight falls on the day before.
  long long ms = std::llround((now.secondsSinceMidnight - ago) * 1000.0);
  long long days = ms >= 0 ? ms / 86'400'000 : -((-ms + 86'399'999) / 86'400'000);
  ms -= days * 86'400'000;
  std::tm day{};
  day.tm_year = now.year - 1900;
  day.tm_mon = now.month - 1;
  day.tm_mday = now.day + static_cast<int>(days);
  std::time_t t = timegm(&day);
  std::tm out{};
  gmtime_r(&t, &out);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", out.tm_year + 1900,
                out.tm_mon + 1, out.tm_mday, static_cast<int>(ms / 3'600'000),
                static_cast<int>(ms / 60'000 % 60), static_cast<int>(ms / 1000 % 60),
                static_cast<int>(ms % 1000));
  return text;
}

std::string traceSeconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds < 0 ? 0.0 : seconds);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string traceLineText(const std::string& wall, double sinceStart, const TraceLine& line) {
  char since[32];
  std::snprintf(since, sizeof since, " %9.3f  ", sinceStart < 0 ? 0.0 : sinceStart);
  std::string what = line.what;
  if (what.size() < 10) what.resize(10, ' ');
  return wall + since + what + "  " + line.detail;
}

}  // namespace orvex
