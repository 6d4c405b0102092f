/*
 * Cuts what was read from the bus into frames and leftover bytes, and judges from the result
 * whether a request came back. splitFrames flattens the arrivals, then passes over them once for
 * jam codes and once for frames; echoOf searches its result for the frame that readRequest's bytes
 * would form. No state is kept between calls.
 */
#include "linkcheck/bus_frames.h"

#include <cstdio>

#include "civ/codes.h"

namespace orvex::linkcheck {

namespace {

// Cast to char because the bytes compared are char: where that type is signed, FE reads as a
// negative number and would never equal the plain code.
constexpr char kPreamble = static_cast<char>(framePreamble);
constexpr char kEnd = static_cast<char>(frameEnd);
constexpr char kJam = static_cast<char>(0xFC);

struct TimedByte {
  double time;
  char value;
};

}  // namespace

int Heard::strayCount() const {
  int count = 0;
  for (const StrayBytes& s : strays) count += static_cast<int>(s.bytes.size());
  return count;
}

Heard splitFrames(const std::vector<Arrival>& arrivals) {
  // One flat list lets a frame spread over several arrivals be found whole, while each byte keeps
  // its own time.
  std::vector<TimedByte> bytes;
  for (const Arrival& a : arrivals)
    for (char c : a.bytes) bytes.push_back({a.time, c});
  Heard heard;
  auto stray = [&](std::size_t from, std::size_t to) {
    if (from >= to) return;
    StrayBytes run{bytes[from].time, {}};
    for (std::size_t i = from; i < to; ++i) run.bytes.push_back(bytes[i].value);
    heard.strays.push_back(std::move(run));
  };
  // Counts a run at its first pair, so FC FC FC is one jam and a lone FC none. The bytes still end
  // up among the strays.
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) {
    if (bytes[i].value == kJam && bytes[i + 1].value == kJam &&
        (i == 0 || bytes[i - 1].value != kJam))
      ++heard.jams;
  }
  const std::size_t n = bytes.size();
  std::size_t strayFrom = 0;
  std::size_t i = 0;
  while (i < n) {
    if (!(bytes[i].value == kPreamble && i + 1 < n && bytes[i + 1].value == kPreamble)) {
      ++i;
      continue;
    }
    std::size_t body = i + 2;
    while (body < n && bytes[body].value == kPreamble) ++body;  // extra preamble bytes
    std::size_t end = body;
    while (end < n && bytes[end].value != kEnd && bytes[end].value != kPreamble &&
           bytes[end].value != kJam)
      ++end;
    if (end < n && bytes[end].value == kEnd && end - body >= 3) {
      stray(strayFrom, i);
      BusFrame frame;
      frame.time = bytes[i].time;
      frame.endTime = bytes[end].time;
      frame.to = static_cast<std::uint8_t>(bytes[body].value);
      frame.from = static_cast<std::uint8_t>(bytes[body + 1].value);
      frame.command = static_cast<std::uint8_t>(bytes[body + 2].value);
      for (std::size_t k = body + 3; k < end; ++k) frame.data.push_back(bytes[k].value);
      heard.frames.push_back(std::move(frame));
      i = strayFrom = end + 1;
    } else {
      // Resumes at the byte that stopped the scan, since it may open the next frame: in FE FE 28
      // FE FE 28 E0 03 FD the first three bytes become stray and the rest a frame.
      i = end > body ? end : body;  // not a frame; what it held stays stray
    }
  }
  stray(strayFrom, n);
  return heard;
}

std::string readRequest(std::uint8_t to, std::uint8_t command) {
  return std::string{kPreamble,
                     kPreamble,
                     static_cast<char>(to),
                     static_cast<char>(controllerAddress),
                     static_cast<char>(command),
                     kEnd};
}

Echo echoOf(const Heard& heard, std::uint8_t to, std::uint8_t command, double echoUntil) {
  for (const BusFrame& f : heard.frames)
    if (f.to == to && f.from == controllerAddress && f.command == command && f.data.empty())
      return Echo::Present;
  // Replies to us and broadcasts are other stations' own frames; anything else that came while
  // our request was on the line is what became of it.
  for (const BusFrame& f : heard.frames)
    if (f.to != controllerAddress && f.to != 0x00 && f.time <= echoUntil) return Echo::Garbled;
  // A run is judged by its first byte's time, even if it lasts past echoUntil.
  for (const StrayBytes& s : heard.strays)
    if (s.time <= echoUntil) return Echo::Garbled;
  return Echo::Absent;
}

std::string addressText(std::uint8_t address) {
  char text[8];
  std::snprintf(text, sizeof text, "%02XH", address);
  return text;
}

}  // namespace orvex::linkcheck
