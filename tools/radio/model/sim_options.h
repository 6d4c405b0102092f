#pragma once
// The command line of the pseudo-terminal simulator, read into what it sets up. Every value is
// checked whole: a number with a sign it may not have, trailing text or a value out of range is
// refused, so a typing slip never starts a radio with a different setting.

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "radio/model/radio_model.h"

namespace radio {

// A frequency fits the eight BCD digits of the four-byte frequency code.
constexpr std::uint64_t kHighestHz = 99999999;
// A radio's own address: 0x00 is everyone's, 0xE0 and up belong to controllers (0xE0 the usual PC)
// and to the bus codes FA to FE.
constexpr unsigned kLowestAddress = 0x01;
constexpr unsigned kHighestAddress = 0xDF;
constexpr unsigned kHighestControllerAddress = 0xEF;
// Delays and periods in seconds: an hour is more than any run wants.
constexpr double kLongestSeconds = 3600;
// The dial is not turned faster than its broadcasts can go out on the line.
constexpr double kShortestDialPeriod = 0.1;
// The last byte of a reply that --hold can name (0 is its first preamble byte).
constexpr std::uint64_t kLastHeldByte = 63;
// A noise burst: up to 100 MB.
constexpr std::uint64_t kMostNoiseBytes = 100000000;

// The rates a radio's CI-V port is set to.
constexpr int kRates[] = {300, 600, 1200, 2400, 4800, 9600, 19200};
// Another controller's request goes out this often.
constexpr double kSecondControllerPeriod = 0.3;

struct SimOptions {
  std::string link, logPath, statePath;
  bool echo = true;
  bool help = false;
  bool version = false;
  double unsolicited = 0;  // seconds between dial turns; 0: never
  int baud = 1200;         // the radio's rate; a controller at another one is misheard
  // A second controller on the bus, asking the radio for its frequency now and then.
  std::optional<std::uint8_t> secondController;
  std::size_t noise = 0;  // random bytes put on the line at each SIGALRM; 0: none
  RadioOptions radio;
  Setting vfoA{14250500, 1, 1};
  std::optional<Setting> vfoB;
  std::vector<std::pair<int, Setting>> memories;
};

struct OptionError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The arguments after the program's name. Raises OptionError with a message for the operator.
SimOptions parseSimOptions(const std::vector<std::string>& args);

}  // namespace radio
