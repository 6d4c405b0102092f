/*
 * Turns the bytes of the record file into a MemoryRecord and back. parseMemoryRecord cuts the
 * bytes into lines, checks the first against the header and passes the others that are not empty
 * to readLine, which splits them with fieldsOf and checks field by field. The first bad line ends
 * the parse with an empty record and a reason. memoryRecordBytes writes the same six fields in the
 * same order, so the two must change together.
 */
#include "core/memory_record.h"

#include <cstdio>
#include <vector>

#include "core/data_fields.h"
#include "platform/error.h"

namespace orvex {

namespace {

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// A whole number of at most nine digits (hertz and channels both fit).
std::optional<long> smallNumber(std::string_view text) {
  // Nine digits at most keep std::stol in range even where long has 32 bits: 999999999 is below
  // 2147483647. A sign is no digit, so the result is never negative.
  if (!allDigits(text) || text.size() > 9) return std::nullopt;
  return std::stol(std::string(text));
}

// Compares the shape only, not the calendar: 9999-99-99 99:99:99 passes.
bool isTimeText(std::string_view t) {
  static constexpr std::string_view shape = "dddd-dd-dd dd:dd:dd";
  if (t.size() != shape.size()) return false;
  for (std::size_t i = 0; i < t.size(); ++i)
    if (shape[i] == 'd' ? (t[i] < '0' || t[i] > '9') : t[i] != shape[i]) return false;
  return true;
}

std::optional<MemoryWrite> writeOfLetter(std::string_view text) {
  if (text.size() != 1) return std::nullopt;
  // Each enumerator's value is its letter in the file. One left out of this list would be written
  // by memoryRecordBytes but refused when read back.
  for (MemoryWrite how : {MemoryWrite::Write, MemoryWrite::Keyboard, MemoryWrite::Load,
                          MemoryWrite::Bulk, MemoryWrite::ReadBack})
    if (static_cast<char>(how) == text[0]) return how;
  return std::nullopt;
}

// The six fields of one line, read as the data files read their fields; nullopt when the line
// ends before the sixth or holds more than six.
std::optional<std::vector<std::string>> fieldsOf(std::string_view line) {
  FieldReader reader(line, kMemoryRecordFile);
  std::vector<std::string> fields;
  try {
    for (int i = 0; i < 6; ++i) fields.push_back(reader.readText());
  } catch (const PlatformError&) {
    // readText raises at the end of the bytes, so a line of five fields ends here, and so does one
    // whose sixth is empty.
    return std::nullopt;
  }
  // This refuses a seventh field, and also text after a closing quote, as in "AB"C, which readText
  // drops.
  if (reader.leftUnread()) return std::nullopt;
  return fields;
}

// One channel line; the reason it is not one, or "" with `channel` and `entry` filled.
std::string readLine(std::string_view line, const MemoryLimits& limits, int& channel,
                     MemoryChannel& entry) {
  std::optional<std::vector<std::string>> fields = fieldsOf(line);
  if (!fields) return "not the six fields channel,hertz,mode,name,how,when";
  const std::vector<std::string>& f = *fields;
  std::optional<long> n = smallNumber(f[0]);
  if (!n || *n < limits.firstChannel || *n > limits.lastChannel)
    return "channel \"" + f[0] + "\" is not one of the radio's channels " +
           std::to_string(limits.firstChannel) + " to " + std::to_string(limits.lastChannel);
  std::optional<long> hz = smallNumber(f[1]);
  // An empty `takes` refuses every frequency; calling it would throw std::bad_function_call.
  if (!hz || !limits.takes || !limits.takes(static_cast<std::uint32_t>(*hz)))
    return "frequency \"" + f[1] + "\" Hz is not one the radio takes";
  // An empty field leaves the mode unset, which is how memoryRecordBytes writes a channel without
  // one.
  if (!f[2].empty()) {
    entry.mode = modeCodeOfName(f[2]);
    if (!entry.mode) return "mode \"" + f[2] + "\" is not LSB, USB, AM, CW, RTTY or FM";
  }
  std::optional<MemoryWrite> how = writeOfLetter(f[4]);
  if (!how) return "how \"" + f[4] + "\" is not W, K, L, B or R";
  if (!isTimeText(f[5])) return "when \"" + f[5] + "\" is not YYYY-MM-DD HH:MM:SS";
  // `channel` is set only after all checks, but entry.mode may already be filled on a refused
  // line, so the caller must use neither unless the reason is empty.
  channel = static_cast<int>(*n);
  entry.hz = static_cast<std::uint32_t>(*hz);
  entry.name = f[3];
  entry.how = *how;
  entry.when = f[5];
  return "";
}

// A name in a form the field can carry, looking as close to the name as it can.
std::string carriedName(std::string name) {
  // A name that already reads back the same is left alone, so A"B keeps its quote. A,"B" needs
  // quoting and cannot hold quotes inside, so it becomes A,'B' and fileField then wraps it.
  if (fileCarries(name)) return name;
  for (char& c : name) {
    if (c == '\r' || c == '\n' || c == '\x1A') c = ' ';
    if (c == '"') c = '\'';
  }
  return name;
}

}  // namespace

MemoryLimits defaultMemoryLimits() { return memoryLimitsOf(defaultProfile()); }

MemoryLimits memoryLimitsOf(const RadioProfile& radio) {
  // The profile is captured by copy, so the function may outlive `radio`. Dividing by 1000.0 keeps
  // the fraction: 14250500 Hz is tested as 14250.5.
  return {radio.firstChannel, radio.lastChannel,
          [ranges = radio](std::uint32_t hz) { return ranges.inRange(hz / 1000.0); }};
}

MemoryRecordRead parseMemoryRecord(std::string_view bytes, const MemoryLimits& limits) {
  MemoryRecordRead read;
  std::map<int, int> lineOf;  // channel -> the line that named it
  int lineNumber = 0;
  // Channels taken from earlier lines are discarded too, so a record with a problem is always
  // empty.
  auto fail = [&](const std::string& why) {
    read.record = {};
    read.problem = "line " + std::to_string(lineNumber) + ": " + why;
    return read;
  };
  // Empty input never enters the loop and gives an empty record with no problem, without a header
  // check.
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    // Without a final line feed, `end` is npos and substr takes all that is left, so the last line
    // is still read.
    std::string_view line = bytes.substr(0, end);
    bytes = end == std::string_view::npos ? std::string_view{} : bytes.substr(end + 1);
    ++lineNumber;
    if (line.size() > kLongestMemoryLine) return fail("longer than 64 KB");
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (lineNumber == 1) {
      if (line != kMemoryRecordHeader)
        return fail("not the header \"" + std::string(kMemoryRecordHeader) + "\"");
      continue;
    }
    // Skipped after counting, so line numbers in the reasons match the file.
    if (line.empty()) continue;
    int channel = 0;
    MemoryChannel entry;
    if (std::string why = readLine(line, limits, channel, entry); !why.empty()) return fail(why);
    // emplace leaves an existing entry as it was, so it->second is the line that named the channel
    // first.
    if (auto [it, fresh] = lineOf.emplace(channel, lineNumber); !fresh)
      return fail("channel " + std::to_string(channel) + " again (first on line " +
                  std::to_string(it->second) + ")");
    read.record.channels[channel] = entry;
  }
  return read;
}

std::string memoryRecordBytes(const MemoryRecord& record) {
  std::string bytes = std::string(kMemoryRecordHeader) + "\r\n";
  for (const auto& [channel, entry] : record.channels) {
    bytes += std::to_string(channel) + "," + std::to_string(entry.hz) + "," +
             (entry.mode ? std::string(modeNameOf(*entry.mode)) : std::string()) + "," +
             fileField(carriedName(entry.name)) + "," + static_cast<char>(entry.how) + "," +
             entry.when + "\r\n";
  }
  return bytes;
}

std::string memoryTimeText(const LocalTime& time) {
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", time.year, time.month, time.day);
  return std::string(date) + " " + timeText(time);
}

}  // namespace orvex
