/*
 * Turns the arguments, read once from left to right, into a SimOptions. An option's text goes
 * through a helper or check that accepts it whole or calls refuse(), which throws OptionError, so
 * the caller gets a complete result or none. Later options overwrite what earlier ones set in the
 * same field, while --mem entries accumulate. Checks that compare two options wait until the loop
 * is over, because either may come first.
 */
#include "radio/model/sim_options.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "civ/radio_profile.h"

namespace radio {

namespace {

// Declared noreturn because it always throws, which lets toRate() end in a call to it without a
// return.
[[noreturn]] void refuse(const std::string& option, const std::string& text, const char* want) {
  throw OptionError("bad value for " + option + ": '" + text + "' (" + want + ")");
}

// The whole text as a number of the given base: no blanks, no sign, nothing after it.
std::optional<std::uint64_t> wholeNumber(const std::string& text, int base) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  // from_chars reports empty text and overflow as errors, and stops early at a foreign character:
  // "12x" leaves stop at the x, short of end.
  auto [stop, error] = std::from_chars(text.data(), end, value, base);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::uint64_t toHz(const std::string& text, const std::string& option) {
  auto hz = wholeNumber(text, 10);
  if (!hz || *hz > kHighestHz) refuse(option, text, "hertz, 0 to 99999999");
  return *hz;
}

// Hex, with or without 0x in front, from 01 to `highest`.
std::uint8_t toAddress(const std::string& text, const std::string& option,
                       unsigned highest = kHighestAddress) {
  std::string digits = text;
  // Only digits loses the prefix; the message still quotes the text as typed. A bare "0x" is too
  // short to be stripped and fails as a number.
  if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
    digits.erase(0, 2);
  auto address = wholeNumber(digits, 16);
  if (!address || *address < kLowestAddress || *address > highest) {
    char want[32];
    std::snprintf(want, sizeof want, "hex address, 01 to %02X", highest);
    refuse(option, text, want);
  }
  return static_cast<std::uint8_t>(*address);
}

std::string addressName(std::uint8_t address) {
  char name[4];
  std::snprintf(name, sizeof name, "%02X", address);
  return name;
}

int toRate(const std::string& text, const std::string& option) {
  auto rate = wholeNumber(text, 10);
  for (int known : kRates)
    if (rate && *rate == static_cast<std::uint64_t>(known)) return known;
  refuse(option, text, "baud: 300 600 1200 2400 4800 9600 19200");
}

double toSeconds(const std::string& text, const std::string& option) {
  double seconds = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, seconds);
  // from_chars also reads "inf" and "nan"; NaN passes both range comparisons, so only the
  // isfinite() test stops it.
  if (error != std::errc() || stop != end || !std::isfinite(seconds) || seconds < 0 ||
      seconds > kLongestSeconds)
    refuse(option, text, "seconds, 0 to 3600");
  return seconds;
}

// "HZ" or "HZ,MODE"
Setting toSetting(const std::string& text, const std::string& option, Setting base) {
  auto comma = text.find(',');
  // Without a comma substr() takes the whole text. What the text leaves out stays as in base:
  // "7100000,CW" sets hz and mode 3 and keeps the filter.
  base.hz = toHz(text.substr(0, comma), option);
  if (comma != std::string::npos) {
    auto mode = modeFromName(text.substr(comma + 1));
    if (!mode) refuse(option, text, "HZ or HZ,MODE with MODE one of LSB USB AM CW RTTY FM");
    base.mode = *mode;
  }
  return base;
}

}  // namespace

SimOptions parseSimOptions(const std::vector<std::string>& args) {
  SimOptions c;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Moves i on to the value, so the loop's own step then reaches the next option. arg stays
    // bound to the option's name, and the next argument is taken even if it looks like an option.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw OptionError(arg + " needs a value");
      return args[++i];
    };
    auto path = [&]() -> const std::string& {
      const std::string& text = value();
      if (text.empty()) refuse(arg, text, "a file name");
      return text;
    };
    if (arg == "--link") {
      c.link = path();
    } else if (arg == "--log") {
      c.logPath = path();
    } else if (arg == "--state") {
      c.statePath = path();
    } else if (arg == "--freq") {
      // Only the frequency changes, so --freq and --mode combine in either order.
      c.vfoA.hz = toHz(value(), arg);
    } else if (arg == "--mode") {
      const std::string& name = value();
      auto mode = modeFromName(name);
      if (!mode) refuse(arg, name, "LSB USB AM CW RTTY FM");
      c.vfoA.mode = *mode;
    } else if (arg == "--vfo-b") {
      c.vfoB = toSetting(value(), arg, Setting{7050000, 0, 1});
    } else if (arg == "--mem") {
      const std::string& text = value();
      auto eq = text.find('=');
      // 0 for no number: no channel has it.
      std::uint64_t n =
          eq == std::string::npos ? 0 : wholeNumber(text.substr(0, eq), 10).value_or(0);
      // Checked here against the largest channel number of any radio; the chosen radio's own limit
      // is not settled until all options are read.
      if (n < 1 || n > static_cast<std::uint64_t>(kMostChannels))
        refuse(arg, text, "N=HZ[,MODE] with N from 1 to the radio's last channel");
      c.memories.emplace_back(static_cast<int>(n), toSetting(text.substr(eq + 1), arg, Setting{}));
    } else if (arg == "--address") {
      c.radio.address = toAddress(value(), arg);
    } else if (arg == "--profile") {
      // A known radio's address, frequency length and memory channels; the options after it
      // may change each of them.
      const std::string& name = value();
      const orvex::RadioProfile* profile = orvex::profileNamed(name);
      if (!profile) {
        std::string known;
        for (const orvex::ProfileRow& row : orvex::profileTable())
          known += (known.empty() ? "" : " ") + row.profile.name;
        refuse(arg, name, known.c_str());
      }
      // An --address or --five-byte given before --profile is overwritten here; one given after it
      // wins.
      c.radio.address = profile->address;
      c.radio.frequencyBytes = profile->frequencyBytes;
      c.radio.channels = profile->lastChannel;
    } else if (arg == "--five-byte") {
      c.radio.frequencyBytes = 5;
    } else if (arg == "--no-filter") {
      c.radio.modeFilterByte = false;
    } else if (arg == "--delay") {
      c.radio.replyDelay = toSeconds(value(), arg);
    } else if (arg == "--late") {
      c.radio.lateBy = toSeconds(value(), arg);
    } else if (arg == "--transceive") {
      c.radio.transceive = true;
    } else if (arg == "--no-transceive") {
      c.radio.transceive = false;
    } else if (arg == "--silent") {
      c.radio.silent = true;
    } else if (arg == "--no-echo") {
      c.echo = false;
    } else if (arg == "--split") {
      // Stands unless a length follows: "--split --silent" keeps 0.1, while "--split 0" turns the
      // pause off.
      c.radio.splitGap = 0.1;
      // The length is optional: a next argument that is not an option is taken for it.
      if (i + 1 < args.size() && args[i + 1].rfind('-', 0) != 0)
        c.radio.splitGap = toSeconds(value(), arg);
    } else if (arg == "--hold") {
      const std::string& text = value();
      auto comma = text.find(',');
      auto at = comma == std::string::npos ? std::nullopt : wholeNumber(text.substr(0, comma), 10);
      // A missing comma leaves at empty too, so one test covers it along with a bad or too large
      // position. "2,0.5" holds byte 2 for half a second.
      if (!at || *at > kLastHeldByte) refuse(arg, text, "POSITION,SECONDS with POSITION 0 to 63");
      c.radio.holdAt = static_cast<std::size_t>(*at);
      c.radio.holdFor = toSeconds(text.substr(comma + 1), arg);
    } else if (arg == "--garbage") {
      c.radio.garbage = {0x00, 0x55, orvex::busJammer, 0x13};
    } else if (arg == "--unsolicited") {
      const std::string& text = value();
      c.unsolicited = toSeconds(text, arg);
      if (c.unsolicited > 0 && c.unsolicited < kShortestDialPeriod)
        refuse(arg, text, "0 for never, else 0.1 to 3600 seconds");
    } else if (arg == "--baud") {
      c.baud = toRate(value(), arg);
    } else if (arg == "--locked") {
      c.radio.locked = true;
    } else if (arg == "--jam") {
      c.radio.jam = true;
    } else if (arg == "--second-controller") {
      c.secondController = toAddress(value(), arg, kHighestControllerAddress);
    } else if (arg == "--noise") {
      const std::string& text = value();
      auto bytes = wholeNumber(text, 10);
      if (!bytes || *bytes < 1 || *bytes > kMostNoiseBytes)
        refuse(arg, text, "bytes, 1 to 100000000");
      c.noise = static_cast<std::size_t>(*bytes);
    } else if (arg == "--help" || arg == "-h") {
      // Reading goes on, so a bad option after --help still throws.
      c.help = true;
    } else if (arg == "--version") {
      c.version = true;
    } else {
      throw OptionError("unknown option " + arg);
    }
  }
  // With the final channel count known, a --mem given before --profile is held to that radio's
  // limit too.
  for (const auto& [n, setting] : c.memories)
    if (n > c.radio.channels)
      refuse("--mem", std::to_string(n), "N=HZ[,MODE] with N from 1 to the radio's last channel");
  // An empty optional never equals an address, so without a second controller the test is false
  // and the value is not dereferenced.
  if (c.secondController == c.radio.address)
    refuse("--second-controller", addressName(*c.secondController), "not the radio's address");
  return c;
}

}  // namespace radio
