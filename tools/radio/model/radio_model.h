#pragma once
// A simulated Icom HF transceiver on the CI-V bus, free of I/O and clocks: bytes go in with the
// time they finished on the line, frames to put on the bus come out with the earliest time they
// may start. The same model answers the program in scenario tests (in memory, virtual time) and
// on a pseudo-terminal for manual and end-to-end runs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "civ/commands.h"
#include "civ/frame_reading.h"

namespace radio {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kDefaultAddress = orvex::radioAddress;
constexpr int kChannels = orvex::memoryChannels;
constexpr int kMostChannels = 99;          // of any radio the model stands for
constexpr double kByteTime = 1.0 / 120.0;  // 1200 baud, 10 bits a byte

// Mode codes 0 LSB, 1 USB, 2 AM, 3 CW, 4 RTTY, 5 FM; the filter byte is 1 (wide) to 3 (narrow).
constexpr std::uint8_t kHighestMode = 5;
std::string_view modeName(std::uint8_t mode);  // "LSB" ... "FM", "?" for anything else
std::optional<std::uint8_t> modeFromName(std::string_view name);  // case-insensitive

// What a VFO or a memory channel holds.
struct Setting {
  std::uint64_t hz = 0;
  std::uint8_t mode = 1;
  std::uint8_t filter = 1;
  bool operator==(const Setting&) const = default;
};

enum class Vfo { A, B };

struct RadioOptions {
  std::uint8_t address = kDefaultAddress;
  int frequencyBytes = 4;      // data bytes in frequency replies and broadcasts: 4 or 5
  bool modeFilterByte = true;  // a mode reply carries the filter byte after the mode
  double replyDelay = 0.01;    // from the end byte of a frame to the start of its reply
  double lateBy = 0;           // added to the delay of the frequency and mode replies only
  bool silent = false;         // carries out commands but never answers
  double splitGap = 0;         // > 0: a pause of this length inside every reply frame
  std::size_t splitAfter = 5;  // bytes of the reply sent before the pause
  // > 0: byte `holdAt` of every reply (0 its first preamble byte) reaches the other side this
  // much later than it crosses the line, and the bytes behind it with it, as a USB serial adapter
  // hands received bytes over in chunks; the line itself is not held up.
  double holdFor = 0;
  std::size_t holdAt = 0;
  Bytes garbage;                // noise put on the line just ahead of every reply
  bool transceive = true;       // front-panel changes are broadcast (TransceiveFrequency)
  bool jam = false;             // answers every frame for it with jam codes, as after a collision
  bool locked = false;          // the dial lock is on: frequency and mode commands are refused
  double byteTime = kByteTime;  // the radio answers one frame at a time, never overlapping
  int channels = kChannels;     // memory channels 1 to this, at most kMostChannels
};

// Bytes the radio wants on the bus, starting no earlier than `earliest`. From byte `heldAt` on
// they reach the other side no sooner than `heldFor` after that byte crossed the line.
struct Transmission {
  double earliest = 0;
  Bytes bytes;
  std::size_t heldAt = 0;
  double heldFor = 0;
};

// A complete frame seen on the bus, from FE FE to FD, with the time of its end byte.
struct HeardFrame {
  double time = 0;
  Bytes bytes;
  bool forUs = false;  // addressed to this radio or to everyone, and carried out
};

class RadioModel {
 public:
  explicit RadioModel(RadioOptions options = {});

  // One byte seen on the bus, finished at `time` (seconds, any origin, never decreasing).
  void hear(std::uint8_t byte, double time);
  // The operator turns the main dial: the working frequency changes and, with transceive on,
  // the radio broadcasts FE FE 00 <address> 00 <frequency> FD.
  void dialTurned(std::uint64_t hz, double time);

  // Transmissions made since the last call, in time order, none overlapping the one before.
  std::vector<Transmission> takeTransmissions();
  const std::vector<HeardFrame>& log() const { return log_; }

  // State, for setting up a test and looking at the outcome.
  RadioOptions& options() { return options_; }
  const RadioOptions& options() const { return options_; }
  Setting& vfo(Vfo which) { return vfos_[static_cast<int>(which)]; }
  const Setting& vfo(Vfo which) const { return vfos_[static_cast<int>(which)]; }
  Vfo activeVfo() const { return active_; }
  void setActiveVfo(Vfo which) { active_ = which; }
  bool memoryMode() const { return memoryMode_; }
  int selectedChannel() const { return selected_; }
  const std::optional<Setting>& channel(int n) const;  // n from 1 to kChannels
  void setChannel(int n, std::optional<Setting> contents);
  // Selecting a channel or memory mode from the front panel, as SelectMemory would.
  void selectChannel(int n);
  void enterMemoryMode();
  // What the radio is working on: the active VFO, or in memory mode the channel's contents
  // (changes made there are lost unless written back with VfoToMemory).
  const Setting& working() const;

 private:
  void frameEnded(const orvex::CivFrame& frame, double time);
  void carryOut(const orvex::CivFrame& frame, double time, bool answer);
  Setting& workingSetting();
  void loadMemoryWork();
  void reply(std::uint8_t to, std::uint8_t command, const Bytes& data, double time, bool read);
  void status(std::uint8_t to, bool ok, double time);
  void emit(Bytes frame, double earliest, std::size_t heldAt = 0, double heldFor = 0);
  Bytes frequencyData(std::uint64_t hz) const;

  RadioOptions options_;
  std::array<Setting, 2> vfos_;
  Vfo active_ = Vfo::A;
  bool memoryMode_ = false;
  int selected_ = 1;
  std::array<std::optional<Setting>, kMostChannels> channels_;
  Setting memoryWork_;

  orvex::FrameSplitter splitter_;  // the frames heard on the bus

  double lineFreeAt_ = 0;  // when the radio's previous transmission is done
  std::vector<Transmission> out_;
  std::vector<HeardFrame> log_;
};

// A frame as it goes on the bus; the model builds none that cannot travel
// (std::bad_optional_access).
Bytes frameBytes(std::uint8_t to, std::uint8_t from, std::uint8_t command, const Bytes& data = {});

// Bytes sent back to back at `fromBaud` (8N1) as a UART at `toBaud` reads them: a byte for every
// start bit it sees, framing errors and all. The same rate gives the bytes back unchanged.
Bytes reclock(const Bytes& bytes, int fromBaud, int toBaud);

// One line per item, for a state file and for failure messages.
std::string describe(const RadioModel& radio);

// The line between the radio and one other station, which hears everything on it: the radio's
// transmissions paced one byte every byteTime, in order, each waiting for the one before; and the
// station's own bytes, paced the same way, heard back as they complete (the bus echo).
struct TimedByte {
  double time = 0;  // when the byte has fully arrived
  std::uint8_t value = 0;
};

class Bus {
 public:
  explicit Bus(double byteTime = kByteTime) : byteTime_(byteTime) {}

  void send(const Transmission& transmission);
  void echo(std::uint8_t byte, double time);
  // The station's bytes, handed over together at `time` (a pseudo-terminal gives a whole frame in
  // one read), as they cross the line: one every byteTime, after the station's bytes before them.
  // Each comes back with the time it is complete, when the radio hears it; with the echo on, the
  // station hears it back then too.
  std::vector<TimedByte> carry(const Bytes& bytes, double time);
  void setEcho(bool on) { echoOn_ = on; }

  // When the next byte is complete; +infinity with nothing on the way.
  double nextArrival() const;
  // Every byte complete at or before `now`, in time order (an echo before a radio byte on a tie).
  std::vector<TimedByte> takeUntil(double now);
  bool idle() const { return radio_.empty() && echo_.empty(); }

 private:
  double byteTime_;
  bool echoOn_ = true;
  double lineFreeAt_ = 0;         // when the radio's last byte is done
  double stationLineFreeAt_ = 0;  // when the station's last byte is done
  std::deque<TimedByte> radio_;   // scheduled as sent, already in time order
  std::deque<TimedByte> echo_;
};

}  // namespace radio
