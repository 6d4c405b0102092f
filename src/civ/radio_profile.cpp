/*
 * Builds a fixed table of radio profiles and converts a profile to and from its one-line text.
 * readProfileText cuts the line into words and hands them to readNamed, which copies a table row,
 * or to readFields, which collects the facts one by one. The helpers under both report bad input
 * by throwing a Refusal, which readProfileText catches and returns as text. The lookups hand out
 * pointers and references into the one table, which is built on first use and not changed
 * afterwards.
 */
#include "civ/radio_profile.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace orvex {

namespace {

// The standard rates from Hamlib's serial_rate_min to serial_rate_max.
std::vector<int> ratesBetween(int lowest, int highest) {
  // The result keeps the ascending order of kProfileRates: 1200 to 9600 gives 1200, 2400, 4800 and
  // 9600.
  std::vector<int> rates;
  for (int r : kProfileRates)
    if (r >= lowest && r <= highest) rates.push_back(r);
  return rates;
}

// Each row starts at 1200 baud, so its rates must include 1200; profileFileText relies on this
// when it leaves that rate out. A last channel above the highest offered one is cut down, so 100
// becomes 99.
RadioProfile row(std::string name, std::uint8_t address, std::vector<int> rates, int bytes,
                 int first, int last, std::vector<KHzRange> ranges, bool rtty, int model) {
  // Every member given, so no default list is made only to be replaced.
  return RadioProfile{.name = std::move(name),
                      .address = address,
                      .rates = std::move(rates),
                      .rate = 1200,
                      .frequencyBytes = bytes,
                      .firstChannel = first,
                      .lastChannel = std::min(last, kHighestOfferedChannel),
                      .ranges = std::move(ranges),
                      .rtty = rtty,
                      .hamlibModel = model};
}

// Hamlib's per-model files (rigs/icom/): the default address and the 731 mode (1: 4-byte
// frequencies, 0: 5; icom.c) from icom_priv_caps, serial_rate_min and _max, the RIG_MTYPE_MEM
// channels, rx_range_list1 (kHz(30) .. MHz(33) - 10 Hz is 30 .. 32999.99 kHz), RTTY when the
// model's ALL_RX_MODES has RIG_MODE_RTTY, and RIG_MAKE_MODEL(RIG_ICOM, n) = 3000 + n.
std::vector<ProfileRow> makeTable() {
  // The order matters: defaultProfile takes the first row, and the searches stop at the first hit.
  // The first two rows share address 28h and differ in frequency bytes, which lets profileMatching
  // tell them apart.
  return {
      {row("orvex", 0x28, {1200}, 4, 1, 26, {{100, 29999.99}}, true, 3014),
       "this program's own radio: 28h at 1200 baud, 4-byte frequencies, 26 memories, 100 to "
       "29999.99 kHz, RTTY; Hamlib's number is the IC-725's"},
      {row("ic725", 0x28, ratesBetween(1200, 9600), 5, 1, 26, {{30, 32999.99}}, false, 3014),
       "ic725.c: 0x28, 731 mode 0, 1200-9600, MEM 1-26, 30 kHz to 33 MHz - 10 Hz, AM CW SSB FM"},
      {row("ic726", 0x30, ratesBetween(1200, 1200), 5, 1, 26, {{500, 30000}, {50000, 54000}}, false,
           3015),
       "ic726.c: 0x30, 731 mode 0, 1200 only, MEM 1-26, 500 kHz-30 MHz and 50-54 MHz, AM CW SSB "
       "FM"},
      {row("ic728", 0x38, ratesBetween(1200, 9600), 5, 1, 26, {{500, 30000}}, false, 3016),
       "ic728.c (ic728_priv_caps): 0x38, 731 mode 0, 1200-9600, MEM 1-26, 500 kHz-30 MHz, AM CW "
       "SSB FM"},
      {row("ic729", 0x3A, ratesBetween(1200, 9600), 5, 1, 26, {{500, 30000}}, false, 3017),
       "ic728.c (ic729_priv_caps): 0x3a, 731 mode 0, 1200-9600, MEM 1-26, 500 kHz-30 MHz, AM CW "
       "SSB FM"},
      {row("ic735", 0x04, ratesBetween(1200, 9600), 4, 1, 10, {{30, 30000}}, false, 3019),
       "ic735.c: 0x04, 731 mode 1, 1200-9600, MEM 1-10 (11-12 are band edges), 30 kHz-30 MHz, "
       "AM CW SSB FM"},
      {row("ic737", 0x3C, ratesBetween(1200, 19200), 5, 1, 100, {{30, 30000}}, false, 3021),
       "ic737.c: 0x3c, 731 mode 0, 1200-19200, MEM 1-100 of which 100 is not offered (the panel "
       "shows two digits), 30 kHz-30 MHz, AM CW SSB FM"},
      {row("ic707", 0x3E, ratesBetween(300, 9600), 5, 1, 25, {{500, 30000}}, false, 3012),
       "ic707.c: 0x3e, 731 mode 0, 300-9600, MEM 1-25 (26-30 split, 31-32 edges), 500 kHz-30 "
       "MHz, AM CW SSB FM"},
      {row("ic751", 0x1C, ratesBetween(1200, 9600), 5, 1, 32, {{100, 30000}}, true, 3024),
       "ic751.c: 0x1c, 731 mode 0, 1200-9600, MEM 1-32, 100 kHz-30 MHz, AM CW SSB RTTY FM"},
      {row("ic765", 0x2C, ratesBetween(1200, 9600), 5, 1, 99, {{100, 30000}}, true, 3029),
       "ic765.c: 0x2c, 731 mode 0, 1200-9600, MEM 1-99 (100-101 edges), 100 kHz-30 MHz, AM CW "
       "SSB FM RTTY"},
      {row("ic781", 0x26, ratesBetween(1200, 9600), 5, 1, 99, {{100, 30000}}, true, 3031),
       "ic781.c: 0x26, 731 mode 0, 1200-9600, MEM 1-99 (100-101 edges), 100 kHz-30 MHz, AM CW "
       "SSB FM RTTY"},
  };
}

// Folds only A to Z, whatever the locale. The sizes are compared first because this form of
// std::equal reads as many characters of b as a has.
bool sameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// Gives the number only if the whole text is used up: 12x, a leading blank or plus sign, and a
// value too large for the type all give nothing. A signed type still accepts a leading minus, so
// the callers check the lower bound.
template <class Number>
std::optional<Number> wholeText(std::string_view text, int base = 10) {
  Number n{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n, base);
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

// The first character must be a digit, which keeps out the minus sign, inf and nan that from_chars
// would accept. The fixed format stops at an exponent, so 1e3 is left partly unread and refused.
std::optional<double> kHzValue(std::string_view text) {
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front()))))
    return std::nullopt;
  double v = 0;
  auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
  if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return v;
}

// Without a precision, to_chars writes the shortest digits that read back as the same double:
// 29999.99 stays 29999.99 and 30000 gets no decimal point. A number that needs more than 32
// characters gives an empty text.
std::string decimalText(double v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, ec == std::errc{} ? end : buf);
}

// Empty parts are kept, and an empty text gives one empty part. pairOf counts on this: 1-2-3 and
// -5-10 both make three parts and are refused.
std::vector<std::string_view> splitOn(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// "A-B" as two parts; nullopt when there is no single dash.
std::optional<std::pair<std::string_view, std::string_view>> pairOf(std::string_view text) {
  std::vector<std::string_view> parts = splitOn(text, '-');
  if (parts.size() != 2) return std::nullopt;
  return std::pair{parts[0], parts[1]};
}

struct Refusal {
  std::string text;
};

// Since this never returns, callers may use an optional straight after the test that refuses an
// empty one, and yesNo can end without a return.
[[noreturn]] void refuse(std::string_view field, const std::string& why) {
  throw Refusal{std::string(field) + ": " + why};
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

int rateOf(std::string_view value) {
  std::optional<int> rate = wholeText<int>(value);
  if (!rate || std::find(std::begin(kProfileRates), std::end(kProfileRates), *rate) ==
                   std::end(kProfileRates))
    refuse("rate", quoted(value) + " is not a line rate (" +
                       ratesText({std::begin(kProfileRates), std::end(kProfileRates)}) + ")");
  return *rate;
}

std::uint8_t addressOf(std::string_view value) {
  std::string_view digits = value;
  if (!digits.empty() && (digits.back() == 'h' || digits.back() == 'H')) digits.remove_suffix(1);
  // Two digits at most, so the value fits a byte and the cast below loses nothing. 28h is cut to
  // 28 and read as hex 28; 0x28 is too long and is refused.
  std::optional<unsigned> a = digits.size() <= 2 ? wholeText<unsigned>(digits, 16) : std::nullopt;
  if (!a) refuse("address", quoted(value) + " is not a hex byte");
  if (*a == 0 || *a >= 0xE0)
    refuse("address", quoted(value) + " is not a radio's address (01 to DF)");
  if (*a == 0x02) refuse("address", "02 is this program's own address");
  return static_cast<std::uint8_t>(*a);
}

void readChannels(std::string_view value, RadioProfile& p) {
  auto parts = pairOf(value);
  std::optional<int> first = parts ? wholeText<int>(parts->first) : std::nullopt;
  std::optional<int> last = parts ? wholeText<int>(parts->second) : std::nullopt;
  if (!first || !last) refuse("channels", quoted(value) + " is not FIRST-LAST");
  if (*first < 1 || *first > *last) refuse("channels", "no channels in " + quoted(value));
  // 1-120 is accepted and cut to 1-99, but 100-120 has nothing left to offer; without this test
  // the cut would put the last channel below the first.
  if (*first > kHighestOfferedChannel)
    refuse("channels", "no channels at or below 99 in " + quoted(value));
  p.firstChannel = *first;
  p.lastChannel = std::min(*last, kHighestOfferedChannel);
}

std::vector<KHzRange> rangesOf(std::string_view value) {
  std::vector<KHzRange> ranges;
  // A trailing or doubled comma makes an empty piece, which is refused as not LOW-HIGH. Ranges
  // keep the order given and are not compared with each other, so they may overlap.
  for (std::string_view piece : splitOn(value, ',')) {
    auto parts = pairOf(piece);
    std::optional<double> low = parts ? kHzValue(parts->first) : std::nullopt;
    std::optional<double> high = parts ? kHzValue(parts->second) : std::nullopt;
    if (!low || !high) refuse("range", quoted(piece) + " is not LOW-HIGH in kHz");
    if (*low >= *high) refuse("range", quoted(piece) + " is empty");
    ranges.push_back({*low, *high});
  }
  return ranges;
}

bool yesNo(std::string_view field, std::string_view value) {
  if (value == "yes") return true;
  if (value == "no") return false;
  refuse(field, quoted(value) + " is neither yes nor no");
}

// Fields may come in any order. Each one but rate must be given, so a line that leaves rate out
// runs at the 1200 baud RadioProfile starts with.
RadioProfile readFields(const std::vector<std::string_view>& words) {
  RadioProfile p;
  p.name.clear();
  p.rates.clear();
  std::vector<std::string_view> seen;
  for (std::string_view word : words) {
    std::size_t eq = word.find('=');
    if (eq == std::string_view::npos) refuse(word, "not a field (name=value)");
    std::string_view field = word.substr(0, eq), value = word.substr(eq + 1);
    if (std::find(seen.begin(), seen.end(), field) != seen.end()) refuse(field, "given twice");
    seen.push_back(field);
    if (field == "address") {
      p.address = addressOf(value);
    } else if (field == "rate") {
      p.rate = rateOf(value);
    } else if (field == "bytes") {
      if (value != "4" && value != "5") refuse(field, quoted(value) + " is neither 4 nor 5");
      p.frequencyBytes = value[0] - '0';
    } else if (field == "channels") {
      readChannels(value, p);
    } else if (field == "range") {
      p.ranges = rangesOf(value);
    } else if (field == "rtty") {
      p.rtty = yesNo(field, value);
    } else if (field == "model") {
      std::optional<int> model = wholeText<int>(value);
      if (!model || *model <= 0) refuse(field, quoted(value) + " is not a Hamlib model number");
      p.hamlibModel = *model;
    } else {
      refuse(field, "no such field");
    }
  }
  for (std::string_view field : {"address", "bytes", "channels", "range", "rtty", "model"})
    if (std::find(seen.begin(), seen.end(), field) == seen.end()) refuse(field, "missing");
  // A line of fields names no other rates, so allowsRate accepts just this one.
  p.rates = {p.rate};
  // This waits until all words are read, because bytes may follow range on the line. With 4 bytes
  // the limit is 100000000 Hz: an upper end of 99999.99 kHz fits, 100000 kHz is refused.
  for (const KHzRange& r : p.ranges)
    if (r.high * 1000 >= static_cast<double>(p.hertzLimit()))
      refuse("range", rangesText({r}) + " does not fit " + std::to_string(p.frequencyBytes) +
                          " frequency bytes");
  return p;
}

// Needs at least one word; readProfileText turns away an empty line before it gets here.
RadioProfile readNamed(const std::vector<std::string_view>& words) {
  const RadioProfile* named = profileNamed(words[0]);
  if (!named) {
    std::string known;
    for (const ProfileRow& r : profileTable()) known += (known.empty() ? "" : " ") + r.profile.name;
    refuse("profile", "no profile named " + quoted(words[0]) + " (" + known + ")");
  }
  // A copy, so that a rate= on the line does not alter the shared table row. The row's whole list
  // of rates stays in it.
  RadioProfile p = *named;
  for (std::size_t i = 1; i < words.size(); ++i) {
    std::string_view word = words[i];
    std::size_t eq = word.find('=');
    std::string_view field = word.substr(0, eq);
    if (eq == std::string_view::npos || field != "rate")
      refuse(field, "only rate= may follow a profile name");
    // Word 1 has already passed as rate=, so another rate= is a repeat even if it names the same
    // rate.
    if (i > 1) refuse(field, "given twice");
    int rate = rateOf(word.substr(eq + 1));
    if (!p.allowsRate(rate))
      refuse("rate", std::to_string(rate) + " is not a rate of " + p.name + " (" +
                         ratesText(p.rates) + ")");
    p.rate = rate;
  }
  return p;
}

}  // namespace

// Both ends of a range count as inside. An upper limit of 29999.99 becomes 29999.990234375 in
// single precision, so that value passes as well as 29999.99 itself.
bool RadioProfile::textValueInRange(double kHz) const {
  for (const KHzRange& r : ranges)
    if (kHz >= r.low && kHz <= static_cast<double>(static_cast<float>(r.high))) return true;
  return false;
}

bool RadioProfile::allowsRate(int baud) const {
  return std::find(rates.begin(), rates.end(), baud) != rates.end();
}

// The bound is exclusive: 4 bytes hold 8 BCD digits, at most 99999999 Hz, and this gives
// 100000000. Compare with >= as readFields does. Any length other than 5 is taken as 4.
std::uint64_t RadioProfile::hertzLimit() const {
  return frequencyBytes == 5 ? 10'000'000'000ULL : 100'000'000ULL;
}

const std::vector<ProfileRow>& profileTable() {
  // Built once, on the first call. Pointers into the table stay usable while the program runs
  // because nothing adds or removes rows later.
  static const std::vector<ProfileRow> table = makeTable();
  return table;
}

const RadioProfile& defaultProfile() { return profileTable().front().profile; }

const RadioProfile* profileNamed(std::string_view name) {
  for (const ProfileRow& r : profileTable())
    if (sameLetters(r.profile.name, name)) return &r.profile;
  return nullptr;
}

// All three facts must agree: 28h with 5 bytes at 9600 finds ic725, but 28h with 4 bytes at 9600
// finds nothing, as the orvex row allows only 1200.
const RadioProfile* profileMatching(std::uint8_t address, int frequencyBytes, int rate) {
  for (const ProfileRow& r : profileTable()) {
    const RadioProfile& p = r.profile;
    if (p.address == address && p.frequencyBytes == frequencyBytes && p.allowsRate(rate)) return &p;
  }
  return nullptr;
}

ProfileReading readProfileText(std::string_view text) {
  // One line: what follows its line end may only be blank.
  std::size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  // A final line end and blank lines after it are accepted. Text after a leading empty line is
  // refused, since the first line is the one that counts.
  if (end != std::string_view::npos &&
      text.substr(end).find_first_not_of(" \t\r\n") != std::string_view::npos)
    return {std::nullopt, "profile: more than one line"};
  std::vector<std::string_view> words;
  // Cutting at blanks and then at tabs leaves empty words where several stand together; these are
  // dropped, and so is the carriage return of a CR LF line end.
  for (std::string_view word : splitOn(line, ' ')) {
    for (std::string_view w : splitOn(word, '\t')) {
      while (!w.empty() && w.back() == '\r') w.remove_suffix(1);
      if (!w.empty()) words.push_back(w);
    }
  }
  if (words.empty()) return {std::nullopt, "profile: empty; give a profile name or the fields"};
  try {
    // The first word decides the form: without an equals sign it is a profile name, with one the
    // whole line is read as fields.
    bool named = words[0].find('=') == std::string_view::npos;
    return {named ? readNamed(words) : readFields(words), {}};
  } catch (const Refusal& r) {
    return {std::nullopt, r.text};
  }
}

// A named profile is written as its name and rate alone, so a change to any other member of a
// copied row is lost here. ic725 at 9600 baud gives ic725 rate=9600; at 1200 it gives just ic725.
std::string profileFileText(const RadioProfile& p) {
  std::string rate = p.rate == 1200 ? "" : " rate=" + std::to_string(p.rate);
  if (!p.name.empty()) return p.name + rate + "\n";
  static constexpr char hex[] = "0123456789ABCDEF";
  // One digit for each half of the byte, high half first, so the address always has two digits: 4
  // is written 04.
  std::string address{hex[p.address >> 4], hex[p.address & 0x0F]};
  return "address=" + address + " rate=" + std::to_string(p.rate) +
         " bytes=" + std::to_string(p.frequencyBytes) +
         " channels=" + std::to_string(p.firstChannel) + "-" + std::to_string(p.lastChannel) +
         " range=" + rangesText(p.ranges) + " rtty=" + (p.rtty ? "yes" : "no") +
         " model=" + std::to_string(p.hamlibModel) + "\n";
}

std::string ratesText(const std::vector<int>& rates) {
  std::string text;
  for (int r : rates) text += (text.empty() ? "" : " ") + std::to_string(r);
  return text;
}

// Writes the form rangesOf reads, with no blanks, since a blank would split the field into two
// words in readProfileText.
std::string rangesText(const std::vector<KHzRange>& ranges) {
  std::string text;
  for (const KHzRange& r : ranges)
    text += (text.empty() ? "" : ",") + decimalText(r.low) + "-" + decimalText(r.high);
  return text;
}

}  // namespace orvex
