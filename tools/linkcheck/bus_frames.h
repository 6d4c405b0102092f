#pragma once
// What was heard on the CI-V bus, split into whole frames and the bytes that belong to none.
// Pure functions, so the reading of a recording can be tested on its own.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvex::linkcheck {

// Bytes read from the port together, with the time they were read (monotonic seconds).
struct Arrival {
  double time = 0;
  std::string bytes;
};

// FE FE, the receiver, the sender, the command, the data, FD; when its first and last bytes came.
struct BusFrame {
  double time = 0;
  double endTime = 0;
  std::uint8_t to = 0;
  std::uint8_t from = 0;
  std::uint8_t command = 0;
  std::string data;
};

// A run of bytes that is part of no whole frame: noise, a cut or jammed frame, a wrong rate.
struct StrayBytes {
  double time = 0;
  std::string bytes;
};

struct Heard {
  std::vector<BusFrame> frames;
  std::vector<StrayBytes> strays;
  int jams = 0;  // runs of two or more jam codes (FC), sent by a station that saw a collision
  int strayCount() const;
};

Heard splitFrames(const std::vector<Arrival>& arrivals);

// The request this program puts on the bus: FE FE to 02 command FD.
std::string readRequest(std::uint8_t to, std::uint8_t command);

enum class Echo { Present, Absent, Garbled };

// Whether our own request came back: whole (present); not at all (absent); or spoilt: bytes in
// no frame, or a frame that is neither a reply to us nor a broadcast, arriving while the request
// was still on the line (up to `echoUntil`).
Echo echoOf(const Heard& heard, std::uint8_t to, std::uint8_t command, double echoUntil);

// "28H"
std::string addressText(std::uint8_t address);

}  // namespace orvex::linkcheck
