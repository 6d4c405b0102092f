/*
 * Listens on a serial port and prints each piece of bus traffic as a timed line, then a summary.
 * Call open first and go on only if it returns true, since listen uses the channel it creates;
 * finish comes last. Bytes pass from the channel through splitter_, and the pieces it yields go to
 * show, which prints them and feeds summary_.
 */
#include "linkcheck/bus_monitor.h"

#include <algorithm>
#include <utility>

#include "civ/bus_trace.h"
#include "platform/error.h"
#include "platform/trace.h"

namespace orvex::linkcheck {

BusMonitor::BusMonitor(PollPoint& pollPoint, PortTables tables, PortChoice port, Output out)
    : pollPoint_(pollPoint),
      tables_(std::move(tables)),
      port_(std::move(port)),
      out_(std::move(out)) {}

BusMonitor::~BusMonitor() {
  if (channel_) channel_->close();  // puts the port's settings back
}

bool BusMonitor::open() {
  table_ = tables_(1200);
  channel_ = std::make_unique<SerialChannel>(*table_, pollPoint_);
  try {
    channel_->open("COM" + std::to_string(port_.number) + ":1200,N,8,1,CS,DS", 11);
  } catch (const PlatformError& e) {
    for (const std::string& line : portErrorLines(port_, e)) out_(line);
    // Leaves the destructor no channel to close after a failed open.
    channel_.reset();
    return false;
  }
  start_ = pollPoint_.clock().now();
  out_("port " + port_.name() + ": listening at 1200 baud, nothing is sent");
  return true;
}

void BusMonitor::show(double time, const BusPiece& piece) {
  std::string meaning = describePiece(piece);
  if (std::optional<RequestPairing::Answered> pair = summary_.add(time, piece))
    meaning = answerText(piece.frame, *pair);
  LocalTime wall = pollPoint_.clock().localTime();
  // The piece may be shown later than it was heard, as a jam run is, so its age goes along with
  // the wall clock reading.
  double ago = pollPoint_.clock().now() - time;
  out_(traceLineText(traceWallText(wall, ago), time - start_,
                     {time, "bus", hexText(piece.bytes) + "  " + meaning}));
}

void BusMonitor::listen(double until) {
  Clock& clock = pollPoint_.clock();
  // A run of jam codes has no end byte: it is over once the line has been quiet this long.
  constexpr double kQuiet = 0.05;
  // The splitter outlives a call, so a jam run still open from an earlier listen gets a fresh
  // quiet period here.
  double lastBytes = clock.now();
  while (clock.now() < until) {
    double wake = splitter_.jamOpen() ? std::min(until, lastBytes + kQuiet) : until;
    pollPoint_.wait(wake, WaitFor::Time, Events::Hold);
    double now = clock.now();
    std::string bytes;
    while (channel_->bytesWaiting() > 0) {
      try {
        // Read singly, so a fault does not lose the bytes already gathered in this round.
        bytes += channel_->read(1);
      } catch (const PlatformError& e) {
        // A byte with a line fault, or an overflow: counted, the rest read on.
        if (e.number() != errnum::DeviceIoError && e.number() != errnum::BufferOverflow) throw;
        ++lineFaults_;
      }
    }
    for (const BusPiece& piece : splitter_.feed(bytes)) show(now, piece);
    if (!bytes.empty()) {
      lastBytes = now;
    } else if (splitter_.jamOpen() && now >= lastBytes + kQuiet) {
      // Stamped with the time of the last bytes, not the end of the quiet wait: a run last heard
      // at 3.00 and closed at 3.05 is shown as 3.00.
      if (std::optional<BusPiece> jam = splitter_.finish()) show(lastBytes, *jam);
    }
  }
}

void BusMonitor::finish() {
  double now = pollPoint_.clock().now();
  // The splitter's remainder must go through show before the summary is closed, or it would be
  // missing from the totals.
  if (std::optional<BusPiece> rest = splitter_.finish()) show(now, *rest);
  summary_.finish(now);
  for (const std::string& line : summary_.lines()) out_(line);
  if (lineFaults_ > 0) out_("line faults: " + std::to_string(lineFaults_));
}

}  // namespace orvex::linkcheck
