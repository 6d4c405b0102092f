#pragma once
// What the radio's memory channels hold, as far as this program wrote them: the radio has no
// command that reads a channel back, so every write through W, L and B is noted here, and the
// file "ORVEX.MEM" keeps the notes across runs. A channel with no note is unknown, never guessed;
// a channel changed on the radio's own keys is beyond what the record can know.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "civ/codes.h"
#include "civ/radio_profile.h"
#include "platform/clock.h"

namespace orvex {

inline constexpr const char* kMemoryRecordFile = "ORVEX.MEM";
inline constexpr const char* kMemoryRecordCopy = "ORVEX.MEM.bak";
// The file's first line, which names its fields.
inline constexpr std::string_view kMemoryRecordHeader = "channel,hertz,mode,name,how,when";
// A longer line is not one this program wrote.
inline constexpr std::size_t kLongestMemoryLine = 64 * 1024;

// How a channel came to hold what the record says.
enum class MemoryWrite : char {
  Write = 'W',     // W: the current side written into the selected channel
  Keyboard = 'K',  // the main screen's L: frequency and mode typed in
  Load = 'L',      // the directory's L: one entry
  Bulk = 'B',      // the directory's B: entries loaded one after another
  ReadBack = 'R',  // read off the radio by walking its channels
};

struct MemoryChannel {
  std::uint32_t hz = 0;
  std::optional<ModeCode> mode;  // none when no mode frame went with the frequency
  std::string name;              // the directory entry's name; empty for W, K and R
  MemoryWrite how = MemoryWrite::Write;
  std::string when;  // local time, "YYYY-MM-DD HH:MM:SS"
  bool operator==(const MemoryChannel&) const = default;
};

struct MemoryRecord {
  std::map<int, MemoryChannel> channels;  // by channel number; an absent channel is unknown
  bool operator==(const MemoryRecord&) const = default;
};

// What a file may hold: the radio's channels and the frequencies it takes.
struct MemoryLimits {
  int firstChannel = 1;
  int lastChannel = memoryChannels;
  std::function<bool(std::uint32_t hz)> takes;
};

// The channels and frequencies of the radio of today: 1 to 26, 100 to 29999.99 kHz.
MemoryLimits defaultMemoryLimits();
// Those of the radio a profile names.
MemoryLimits memoryLimitsOf(const RadioProfile& radio);

struct MemoryRecordRead {
  MemoryRecord record;
  // Empty when every line was read; else where and why the file is not one to trust ("line 3:
  // channel 27 is not one of the radio's channels 1 to 26"), and the record is empty.
  std::string problem;
};

// The record in the file's bytes. An empty file is an empty record. Lines end in LF or CR LF.
MemoryRecordRead parseMemoryRecord(std::string_view bytes, const MemoryLimits& limits);

// The file's bytes: the header line, then one line per known channel in channel order, each
// ended by CR LF. The name is written as the directory file writes its names; a name the field
// form cannot carry has its line ends and Ctrl-Z made blanks and its double quotes made single.
std::string memoryRecordBytes(const MemoryRecord& record);

// "YYYY-MM-DD HH:MM:SS" for a local time, to the whole second (never 24:00:00).
std::string memoryTimeText(const LocalTime& time);

}  // namespace orvex
