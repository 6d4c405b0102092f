#pragma once
// The bus monitor: listens on the port and sends nothing, prints every frame as it passes,
// whoever sent it, decoded as in orvex's trace, and sums the bus up at the end.

#include <memory>
#include <string>

#include "civ/frame_reading.h"
#include "linkcheck/bus_summary.h"
#include "linkcheck/link_check.h"

namespace orvex::linkcheck {

class BusMonitor {
 public:
  BusMonitor(PollPoint& pollPoint, PortTables tables, PortChoice port, Output out);
  ~BusMonitor();

  // Opens the port at 1200 baud, 8N1; false (said through the output) when it cannot be.
  bool open();
  // Listens until `until` on the poll point's clock (kNoDeadline: until interrupted).
  void listen(double until);
  // What is still open of a frame, then the summary.
  void finish();

 private:
  void show(double time, const BusPiece& piece);

  PollPoint& pollPoint_;
  PortTables tables_;
  PortChoice port_;
  Output out_;
  std::unique_ptr<SerialPortTable> table_;
  std::unique_ptr<SerialChannel> channel_;
  FrameSplitter splitter_;
  BusSummary summary_;
  double start_ = 0;
  int lineFaults_ = 0;
};

// --monitor on the real serial ports: until Ctrl+C, then the summary. 0, or 2 when the port
// cannot be opened.
int runMonitor(const Arguments& arguments, const Output& out);
// --decode FILE: the summary of a trace or of the simulated radio's frame log. 0, 1 when the file
// holds no frame, 2 when it cannot be read.
int runDecode(const std::string& path, const Output& out, const Output& err);

}  // namespace orvex::linkcheck
