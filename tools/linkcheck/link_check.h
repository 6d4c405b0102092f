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
#include "platform/error.h"
#include "platform/poll_point.h"
#include "platform/serial.h"

namespace orvex::linkcheck {

struct Arguments {
  std::string port;  // "" when none was given
  bool help = false;
  bool version = false;
  bool monitor = false;    // --monitor: listen only, until Ctrl+C
  std::string decodeFile;  // --decode FILE: the summary of a recording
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
  // The line that says the port could not be opened: a device named outright is named so in the
  // cause too, not as the port it stands in for.
  std::string openFailure(const PlatformError& e) const;
};

// The argument's port; without one, the controller port of the settings file's bytes (nullopt
// when there is no readable file), else COM1.
PortChoice choosePort(const Arguments& arguments, const std::optional<std::string>& settingsBytes);

// The usual Icom factory addresses other than 28H, read one by one when 28H is silent.
extern const std::vector<std::uint8_t> likelyAddresses;
// The other usual rates, tried in turn when no radio answers at 1200 baud.
inline constexpr int otherRates[] = {300, 600, 2400, 4800, 9600, 19200};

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
};

// The check on the real serial ports, printing through `out`.
int runLinkCheck(const Arguments& arguments, const Output& out);

}  // namespace orvex::linkcheck
