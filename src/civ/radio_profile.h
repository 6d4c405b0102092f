#pragma once
// The facts of the radio on the bus: its CI-V address, the line rates it allows, how many bytes
// its frequencies take, its memory channels, what it receives, whether it has RTTY and Hamlib's
// number for it. A table of the old Icom HF radios, and the one-line profile file that picks a
// row of it or gives the facts one by one.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvex {

inline constexpr const char* kProfileFile = "ORVEX.RIG";

// The line rates a profile may name.
inline constexpr int kProfileRates[] = {300, 600, 1200, 2400, 4800, 9600, 19200};

// The panel's memory item has two digits: channels above this one are never offered.
inline constexpr int kHighestOfferedChannel = 99;

// A receive range in kHz, both ends included.
struct KHzRange {
  double low = 0;
  double high = 0;
  bool operator==(const KHzRange&) const = default;
};

struct RadioProfile {
  std::string name;  // the table's name; empty for a profile given field by field
  std::uint8_t address = 0x28;
  std::vector<int> rates{1200};  // the line rates the radio allows
  int rate = 1200;               // the one the controller port runs at
  int frequencyBytes = 4;        // 4 or 5 bytes of BCD digits
  int firstChannel = 1;
  int lastChannel = 26;  // the last one offered (at most kHighestOfferedChannel)
  std::vector<KHzRange> ranges{{100, 29999.99}};
  bool rtty = true;
  int hamlibModel = 3014;

  bool operator==(const RadioProfile&) const = default;

  // As typed: a fraction past the last channel is outside.
  bool hasChannel(double n) const { return n >= firstChannel && n <= lastChannel; }
  // Whether kHz lies in one of the ranges, compared in the precision the value is held in, so
  // that a single-precision 29999.99 still passes an upper limit of 29999.99.
  template <class Real>
  bool inRange(Real kHz) const {
    for (const KHzRange& r : ranges)
      if (kHz >= static_cast<Real>(r.low) && kHz <= static_cast<Real>(r.high)) return true;
    return false;
  }
  // The same for a value read from a kHz text, in double precision with each upper limit taken
  // as its single-precision value.
  bool textValueInRange(double kHz) const;
  bool allowsRate(int baud) const;
  // The highest frequency that fits the frequency bytes, in hertz.
  std::uint64_t hertzLimit() const;
};

// One row of the table, with where its facts came from.
struct ProfileRow {
  RadioProfile profile;
  std::string_view source;
};

// Every named profile; the first row is the default.
const std::vector<ProfileRow>& profileTable();
// The radio this program was made for: 28h, 1200 baud, 4 bytes, channels 1 to 26, 100 to
// 29999.99 kHz, RTTY, Hamlib model 3014.
const RadioProfile& defaultProfile();
// The row of a name, matched without regard to case; nullptr when there is none.
const RadioProfile* profileNamed(std::string_view name);
// The row whose address and frequency length are these and which allows the rate; nullptr when
// none does.
const RadioProfile* profileMatching(std::uint8_t address, int frequencyBytes, int rate);

// What a profile file holds: a profile, or why it was refused as "field: why".
struct ProfileReading {
  std::optional<RadioProfile> profile;
  std::string refusal;
};
// The file's one line: a profile name, optionally followed by rate=BAUD; or the fields
// address=HEX rate=BAUD bytes=4|5 channels=FIRST-LAST range=LOW-HIGH[,LOW-HIGH...] rtty=yes|no
// model=N (rate may be left out: 1200).
ProfileReading readProfileText(std::string_view text);

// The file's line for a profile: its name (and rate= when the rate is not 1200), or every field
// when it has no name. Ends in a line feed.
std::string profileFileText(const RadioProfile& profile);

// "1200 2400 4800 9600"
std::string ratesText(const std::vector<int>& rates);
// "100-29999.99" or "500-30000,50000-54000"
std::string rangesText(const std::vector<KHzRange>& ranges);

}  // namespace orvex
