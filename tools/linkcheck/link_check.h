#pragma once
// The check of the CI-V link: opens the controller port as the program does, asks the radio for
// its frequency and mode with read commands only, and says what it finds, one line each. It runs
// on any port table and poll point, so tests can drive it on a simulated line.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "linkcheck/bus_frames.h"
#include "platform/files.h"
#include "platform/poll_point.h"
#include "platform/serial.h"

namespace orvex::linkcheck {

struct Arguments {
  std::string port;  // "" when none was given
  bool help = false;
  bool version = false;
  bool monitor = false;      // --monitor: listen only, until Ctrl+C
  std::string decodeFile;    // --decode FILE: the summary of a recording
  bool saveProfile = false;  // --save-profile: the profile file from what the check finds
  std::string folder = ".";  // -C DIR: the station folder (settings, COM1 and COM2, profile)
};

struct ArgumentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// [PORT], --monitor [PORT], --decode FILE, --help or --version. Raises ArgumentError with a
// message for the operator.
Arguments parseArguments(const std::vector<std::string>& args);

// The port to check: COM1 or COM2 as the port table finds them, or a device named outright.
struct PortChoice {
  int number = 1;
  std::string path;  // the device named outright; "" for the table's COM1 or COM2
  std::string name() const { return path.empty() ? "COM" + std::to_string(number) : path; }
};

// The argument's port; without one, the controller port of the settings file's bytes (nullopt
// when there is no readable file), else COM1.
PortChoice choosePort(const Arguments& arguments, const std::optional<std::string>& settingsBytes);

// The usual Icom factory addresses other than 28H, read one by one when 28H is silent.
extern const std::vector<std::uint8_t> likelyAddresses;
// The other usual rates, tried in turn when no radio answers at 1200 baud.
inline constexpr int otherRates[] = {300, 600, 2400, 4800, 9600, 19200};

// The radio the check found: where it answered and how long its frequency is.
struct Finding {
  std::uint8_t address = 0;
  int rate = 1200;
  int frequencyBytes = 4;
};

// The profile file's line for a finding: the table's row when one has that address, frequency
// length and rate (with rate= when it is not 1200), else the fields found with the default
// profile's channels, range, RTTY and model. `fromTable` says which.
struct SavedProfile {
  std::string line;
  bool fromTable = false;
};
SavedProfile savedProfileOf(const Finding& finding);

using Output = std::function<void(const std::string&)>;
// A port table whose ports open at the given rate, 8N1.
using PortTables = std::function<std::unique_ptr<SerialPortTable>(int baud)>;

class LinkCheck {
 public:
  LinkCheck(PollPoint& pollPoint, PortTables tables, PortChoice port, Output out);
  ~LinkCheck();

  // Runs every check; the exit status: 0 when the radio answers at 28H and 1200 baud with the
  // echo present, else 1.
  int run();
  // What run() found; nullopt when no radio answered.
  const std::optional<Finding>& finding() const { return finding_; }
  // Also look for the radio at the addresses of every known profile at the other rates.
  void searchProfiles() { searchProfiles_ = true; }

 private:
  struct Exchange {
    double sentAt = 0;
    double goneAt = 0;  // when the request has left the line
    std::vector<Arrival> arrivals;
    Heard heard;
    std::optional<BusFrame> reply;
  };

  bool open(int baud);
  void close();
  void gather(std::vector<Arrival>& arrivals);
  void listen(double seconds);
  // Talk on a quiet bus only: gathers until nothing has come for a few byte times.
  void waitForQuiet(std::vector<Arrival>& arrivals);
  Exchange ask(std::uint8_t to, std::uint8_t command);
  std::optional<std::uint8_t> findAddress(std::optional<std::uint8_t> heardAddress);
  void found(std::uint8_t address, const BusFrame& reply);
  void tryOtherRates(std::optional<std::uint8_t> address);
  void reportBus(const std::vector<std::uint8_t>& radios);

  PollPoint& pollPoint_;
  PortTables tables_;
  PortChoice port_;
  Output out_;
  std::unique_ptr<SerialPortTable> table_;
  std::unique_ptr<SerialChannel> channel_;
  int baud_ = 1200;
  int lineFaults_ = 0;
  double lastArrival_ = -1e9;   // when the last bytes came
  std::vector<Arrival> heard_;  // everything heard at 1200 baud, for the bus findings
  std::optional<Finding> finding_;
  bool searchProfiles_ = false;
};

// The profile file written from the check's finding: "profile: NAME written to ORVEX.RIG" (and
// what was taken from the default) through `out`. The exit status: 0 written, 1 when no radio
// answered (nothing written), 2 when the file cannot be written (said through `err`).
int saveProfile(const std::optional<Finding>& finding, FileSystem& files, const Output& out,
                const Output& err);

// The check on the real serial ports, printing through `out`.
// With --save-profile the profile file is written after the check (through `err` when it cannot
// be).
int runLinkCheck(const Arguments& arguments, const Output& out, const Output& err);

}  // namespace orvex::linkcheck
