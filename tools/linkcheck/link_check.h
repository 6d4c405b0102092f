#pragma once
// The check of the CI-V link: opens the controller port as the program does, asks the radio for
// its frequency and mode with read commands only, and says what it finds, one line each. It runs
// on any port table and poll point, so tests can drive it on a simulated line.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "civ/frame_reading.h"
#include "core/memory_record.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/poll_point.h"
#include "platform/serial.h"

namespace orvex::linkcheck {

struct Arguments {
  std::string port;  // "" when none was given
  bool help = false;
  bool version = false;
  bool monitor = false;        // --monitor: listen only, until Ctrl+C
  std::string decodeFile;      // --decode FILE: the summary of a recording
  bool readMemories = false;   // --read-memories: walk the memory channels
  std::string back = "vfo-a";  // --back: where the walk leaves the radio
  bool saveProfile = false;    // --save-profile: the profile file from what the check finds
  std::string folder = ".";    // -C DIR: the station folder (settings, COM1 and COM2, profile)
};

// Where the walk of the memory channels leaves the radio: it cannot tell where it was.
struct WalkBack {
  enum class Side { VfoA, VfoB, Channel } side = Side::VfoA;
  int channel = 0;  // for Side::Channel
  std::string text() const;
};
// "vfo-a", "vfo-b" or a channel number within limits; raises ArgumentError.
WalkBack walkBackOf(const std::string& text, const MemoryLimits& limits);

// What one channel of the walk read: nullopt when the radio did not answer both reads.
struct ChannelRead {
  int channel = 0;
  std::optional<std::uint32_t> hz;
  std::optional<std::uint8_t> mode;
  bool answered() const { return hz && mode; }
};
// "7 10125 CW", "7 14074.055 USB", "7 no reply".
std::string channelReadLine(const ChannelRead& read);
// The record refreshed with what the walk read (how: R). A channel read as the record had it
// keeps its name; a silent channel keeps its line.
MemoryRecord refreshedRecord(MemoryRecord record, const std::vector<ChannelRead>& reads,
                             const std::string& when);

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

// The report of a port that would not open: "port COM1: error 68, " and the cause, then the
// open's advice (the cause and the fix) on a line of its own when it has one.
std::vector<std::string> portErrorLines(const PortChoice& port, const PlatformError& error);

// The argument's port; without one, the controller port of the settings file's bytes (nullopt
// when there is no readable file), else COM1.
PortChoice choosePort(const Arguments& arguments, const std::optional<std::string>& settingsBytes);

enum class Echo { Present, Absent, Garbled };

// Whether our own request came back, in what was heard after it: whole (present); not at all
// (absent); or spoilt: bytes in no frame, or a frame that is neither a reply to us nor a
// broadcast, arriving while the request was still on the line (up to `echoUntil`).
Echo echoOf(const std::vector<BusPiece>& heard, std::uint8_t to, std::uint8_t command,
            double echoUntil);

// The rate orvex opens the controller port at.
inline constexpr int kProgramRate = 1200;

// The usual Icom factory addresses other than 28h, read one by one when 28h is silent.
extern const std::vector<std::uint8_t> likelyAddresses;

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
// The process holding the port, "NAME (process PID)", or "" when it is not known.
using PortHolder = std::function<std::string()>;

class LinkCheck {
 public:
  LinkCheck(PollPoint& pollPoint, PortTables tables, PortChoice port, Output out,
            PortHolder holder = {});
  ~LinkCheck();

  // Runs every check; the exit status: 0 when the radio answers at 28h and 1200 baud with the
  // echo present or absent (an interface with echo-back off), else 1.
  int run();
  // What run() found; nullopt when no radio answered.
  const std::optional<Finding>& finding() const { return finding_; }
  // Also look for the radio at the addresses of every known profile at the other rates.
  void searchProfiles() { searchProfiles_ = true; }
  // The radio the station folder's profile names: the check asks it first, at its rate (28h at
  // 1200 baud unless told).
  void expect(std::uint8_t address, int rate) {
    expected_ = address;
    expectedRate_ = rate;
  }

  // Selects each channel of `limits` in turn as the panel's S does (08 n, then 08), reads its
  // frequency and mode, and leaves the radio on `back`. `progress` hears each step; the reads
  // come back in channel order. Empty when the port does not open.
  std::vector<ChannelRead> readMemories(const MemoryLimits& limits, const WalkBack& back,
                                        const Output& progress);

 private:
  struct Exchange {
    double sentAt = 0;
    double goneAt = 0;  // when the request has left the line
    std::vector<Arrival> arrivals;
    std::vector<BusPiece> heard;
    std::optional<BusPiece> reply;
  };

  bool open(int baud);
  void close();
  void gather(std::vector<Arrival>& arrivals);
  void listen(double seconds);
  // Talk on a quiet bus only: gathers until nothing has come for a few byte times.
  void waitForQuiet(std::vector<Arrival>& arrivals);
  Exchange ask(std::uint8_t to, std::uint8_t command);
  // A frame to the radio whose answer (FB) is not read; then the radio's pause.
  void tell(std::uint8_t command, std::span<const std::uint8_t> data = {});
  std::optional<std::uint8_t> findAddress(std::optional<std::uint8_t> heardAddress);
  void found(std::uint8_t address, std::size_t frequencyLength);
  void tryOtherRates(std::optional<std::uint8_t> address);
  void reportBus(const std::vector<std::uint8_t>& radios);

  PollPoint& pollPoint_;
  PortTables tables_;
  PortChoice port_;
  Output out_;
  PortHolder holder_;
  std::unique_ptr<SerialPortTable> table_;
  std::unique_ptr<SerialChannel> channel_;
  int baud_ = 1200;
  int lineFaults_ = 0;
  double lastArrival_ = -1e9;   // when the last bytes came
  std::vector<Arrival> heard_;  // everything heard at 1200 baud, for the bus findings
  std::optional<Finding> finding_;
  bool searchProfiles_ = false;
  std::uint8_t expected_ = radioAddress;
  int expectedRate_ = kProgramRate;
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
// The walk of the memory channels on the real port, under the station folder's lock: one line
// per channel through `out`, progress and messages through `err`; ORVEX.MEM refreshed. Exit 0,
// 1 when a channel was silent (or the record could not be saved), 2 when the port or the folder
// could not be had.
int runReadMemories(const Arguments& arguments, const Output& out, const Output& err);

}  // namespace orvex::linkcheck
