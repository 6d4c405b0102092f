#pragma once
// A whole run of the program on the virtual platform: keys in, frames out with their times, the
// 25 rows of the screen, recorded tones.

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/program.h"
#include "platform/virtual/virtual_platform.h"

namespace orvex::testing {

// A screen image file: the header naming segment:offset, then 80 x 25 cells holding `firstRow`
// on row 1 in `attr`.
std::string screenImage(std::string_view firstRow, unsigned segment = 0xB800,
                        std::uint8_t attr = 0x1F);

// The settings file line for the five values, as the setup dialog writes it.
std::string settingsLine(float controller, float terminal, float monitor, float beeps, float delay);

// Bytes as "FE FE 28 02 03 FD".
std::string hex(std::string_view bytes);

struct Scenario : VirtualPlatform {
  // The shipped files: colour settings on COM1, beeps on, two directory entries, the four images
  // ("COLOUR TITLE", "COLOUR MAIN", "MONO TITLE", "MONO MAIN" on row 1).
  explicit Scenario(LocalTime start = {2026, 12, 20, 12 * 3600.0});

  ~Scenario();

  // Run the program until it waits for a key the script does not hold (nullopt), or until it
  // ends (its exit status). A second call goes on from where the program waits, with the keys
  // typed since. A failure that ends the program is rethrown here.
  std::optional<int> run();

  std::string row(int r) const;  // visible page, 80 characters
  // Row r from column c, `length` characters.
  std::string text(int r, int c, int length) const;
  Cell cell(int r, int c) const { return console.video().cell(0, r, c); }

  MemoryLine& com1() { return ports.line(1); }
  MemoryLine& com2() { return ports.line(2); }

  Platform platformRecord;
  Program program;

 private:
  void idle();  // on the program's thread: hand control back to the test until run() is called
  enum class State { NotStarted, Running, Idle, Finished };
  std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = State::NotStarted;
  bool stopping_ = false;
  std::optional<int> result_;
  std::exception_ptr failure_;
  std::thread thread_;
  std::thread::id programThread_;
};

// A far end that answers the two read commands like a radio on `kHzBcd` / `mode`, after `delay`.
class ReplyingRadio : public SerialPeer {
 public:
  ReplyingRadio(std::string frequencyData, std::uint8_t mode, double delay = 0.0)
      : frequencyData_(std::move(frequencyData)), mode_(mode), delay_(delay) {}
  void hear(std::uint8_t byte, double time, MemoryLine& line) override;
  void setFrequencyData(std::string data) { frequencyData_ = std::move(data); }
  void setMode(std::uint8_t mode) { mode_ = mode; }
  bool silent = false;

 private:
  std::string frame_;
  std::string frequencyData_;
  std::uint8_t mode_;
  double delay_;
};

}  // namespace orvex::testing
