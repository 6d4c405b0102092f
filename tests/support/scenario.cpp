#include "support/scenario.h"

#include <cstdio>

#include "platform/number_form.h"

namespace orvex::testing {

std::string screenImage(std::string_view firstRow, unsigned segment, std::uint8_t attr) {
  std::string bytes;
  bytes.push_back(static_cast<char>(0xFD));
  auto word = [&](unsigned v) {
    bytes.push_back(static_cast<char>(v & 0xFF));
    bytes.push_back(static_cast<char>(v >> 8));
  };
  word(segment);
  word(0);
  word(kPageCellBytes);
  for (int i = 0; i < kRows * kColumns; ++i) {
    char c = i < static_cast<int>(firstRow.size()) ? firstRow[i] : ' ';
    bytes.push_back(c);
    bytes.push_back(static_cast<char>(attr));
  }
  return bytes;
}

std::string settingsLine(float controller, float terminal, float monitor, float beeps,
                         float delay) {
  return numberForm(controller) + "," + numberForm(terminal) + "," + numberForm(monitor) + "," +
         numberForm(beeps) + "," + numberForm(delay) + "\r\n";
}

std::string hex(std::string_view bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    char h[4];
    std::snprintf(h, sizeof h, "%02X", c);
    if (!out.empty()) out += ' ';
    out += h;
  }
  return out;
}

Scenario::Scenario(LocalTime start)
    : VirtualPlatform(start), platformRecord(platform()), program(platformRecord) {
  files.put("ORVEX.PIF", settingsLine(1, 2, 1, 1, 2));
  files.put("ORVEX.DIR", " 2 \r\nEVENING NET,3950,LSB\r\nTIME SIGNAL,10000,AM\r\n");
  files.put("SC1CLUM.SCR", screenImage("COLOUR TITLE"));
  files.put("SC2CLUM.SCR", screenImage("COLOUR MAIN"));
  files.put("SC1MLUM.SCR", screenImage("MONO TITLE", 0xB000, 0x07));
  files.put("SC2MLUM.SCR", screenImage("MONO MAIN", 0xB000, 0x07));
}

// The program runs on a thread of its own so that a test can stop it where it waits for the
// operator, look at the screen, type more and let it go on. Only one of the two threads runs at
// any time, so the run stays exactly as deterministic as a single thread.
Scenario::~Scenario() {
  if (!thread_.joinable()) return;
  {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    if (state_ == State::Idle) state_ = State::Running;
  }
  changed_.notify_all();
  thread_.join();
}

void Scenario::idle() {
  std::unique_lock lock(mutex_);
  // Program code a test calls directly has no one to hand control to.
  if (std::this_thread::get_id() != programThread_) throw ScenarioEnd("idle outside the run");
  state_ = State::Idle;
  changed_.notify_all();
  changed_.wait(lock, [&] { return state_ == State::Running; });
  if (stopping_) throw ScenarioEnd("scenario over");
}

std::optional<int> Scenario::run() {
  std::unique_lock lock(mutex_);
  if (state_ == State::Finished) return result_;
  if (state_ == State::NotStarted) {
    sleeper.setIdleHandler([this] { idle(); });
    state_ = State::Running;
    thread_ = std::thread([this] {
      {
        std::unique_lock start(mutex_);
        programThread_ = std::this_thread::get_id();
      }
      std::optional<int> result;
      std::exception_ptr failure;
      try {
        result = program.run();
      } catch (const ScenarioEnd&) {
      } catch (...) {
        failure = std::current_exception();
      }
      std::unique_lock inner(mutex_);
      result_ = result;
      failure_ = failure;
      state_ = State::Finished;
      changed_.notify_all();
    });
  } else {
    state_ = State::Running;
    changed_.notify_all();
  }
  changed_.wait(lock, [&] { return state_ != State::Running; });
  if (state_ == State::Finished && failure_) std::rethrow_exception(failure_);
  return state_ == State::Finished ? result_ : std::nullopt;
}

std::string Scenario::row(int r) const { return console.rows(0).at(r - 1); }

std::string Scenario::text(int r, int c, int length) const { return row(r).substr(c - 1, length); }

void ReplyingRadio::hear(std::uint8_t byte, double time, MemoryLine& line) {
  frame_.push_back(static_cast<char>(byte));
  if (byte != 0xFD) return;
  std::string frame = std::move(frame_);
  frame_.clear();
  if (silent || frame.size() < 6 || frame[2] != '\x28') return;
  std::string reply = "\xFE\xFE\x02\x28";
  if (frame[4] == '\x03')
    reply += '\x03' + frequencyData_;
  else if (frame[4] == '\x04')
    reply += std::string("\x04", 1) + static_cast<char>(mode_) + '\x01';
  else
    return;
  line.transmit(reply + '\xFD', time + delay_);
}

}  // namespace orvex::testing
