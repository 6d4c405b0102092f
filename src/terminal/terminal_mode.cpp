#include "terminal/terminal_mode.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/scope_guard.h"
#include "platform/text_helpers.h"

namespace orvex {

namespace {

// Typed and received text goes to the console's output unchanged, one key or one byte at a time.
// A bell that comes while the last one still sounds is merged into it: the output would otherwise
// wait for each tone in turn, and a far end sending a run of bells would hold the receive path for
// a quarter second a byte.
void show(Console& console, std::string_view text) {
  constexpr std::string_view kBell = "\a";
  if (text == kBell && console.toneSounding()) return;
  console.print(text);
}

// Terminal mode's start and end in the trace, and its bytes as bytes in between.
class TracedAsBytes {
 public:
  TracedAsBytes(Trace& trace, const std::string& port) : trace_(trace) {
    trace_.note("terminal", "terminal mode on " + port + " begins");
    trace_.bytesAsBytes("terminal");
  }
  ~TracedAsBytes() {
    trace_.bytesAsFrames();
    trace_.note("terminal", "terminal mode ends");
  }
  TracedAsBytes(const TracedAsBytes&) = delete;
  TracedAsBytes& operator=(const TracedAsBytes&) = delete;

 private:
  Trace& trace_;
};

}  // namespace

void terminalReceiveHandler(Services& services, bool& afterReturn) {
  Devices& devices = services.devices;
  while (devices.bytesWaiting() > 0)
    for (char byte : devices.readWaiting()) {
      // CR LF, the line end of most far ends, ends one line on the screen, not two.
      const bool secondLineEnd = byte == '\n' && afterReturn;
      afterReturn = byte == '\r';
      if (!secondLineEnd) show(services.console, std::string_view(&byte, 1));
    }
}

namespace {

// Keys are taken only while what waits to go out is under half a second of line time, so a
// paste goes out at the line's pace while the far end's bytes are still shown, and ESC is never
// behind more than that. Keys typed meanwhile wait here; an ESC among them ends the mode at once
// and the rest of the paste is dropped.
constexpr double kTypeAheadSeconds = 0.5;
constexpr double kLongestKeySeconds = 2 * kLineByteSeconds;  // an extended key is two bytes
// Keys held while the line is busy, enough for any paste an operator means to send.
constexpr std::size_t kHeldKeys = 1 << 16;

class KeyFeed {
 public:
  explicit KeyFeed(Services& services) : services_(services) {}

  std::string next() {
    Console& console = services_.console;
    Devices& devices = services_.devices;
    for (;;) {
      if (escapeHeld_) return escape();
      // The line time left to wait before a key fits; a hair of it counts as none.
      const double busy = devices.queuedSeconds() + kLongestKeySeconds - kTypeAheadSeconds;
      if (busy <= 1e-6) {
        if (!held_.empty()) {
          std::string key = std::move(held_.front());
          held_.pop_front();
          return key;
        }
        return services_.waitForKey();
      }
      while (held_.size() < kHeldKeys) {
        std::string key = console.inkey();
        if (key.empty()) break;
        if (key == escape()) {
          escapeHeld_ = true;
          break;
        }
        held_.push_back(std::move(key));
      }
      if (!escapeHeld_) services_.pollPoint.wait(services_.clock.now() + busy, WaitFor::Time);
    }
  }

 private:
  static std::string escape() { return std::string(1, kEscape); }

  Services& services_;
  std::deque<std::string> held_;
  bool escapeHeld_ = false;
};

}  // namespace

void terminalMode(Services& services, CivLink& civ) {
  services.routine([&] {
    Console& console = services.console;
    Devices& devices = services.devices;
    const float terminalPort = services.settings.terminalPort;
    const int eventPort = nearestWhole(terminalPort);
    // Whether the channel event was turned on, so the hand-back turns off only what was on: a
    // port number no event has (3, 12, ... typed into the file) fails inside the mode, where ESC
    // leaves its prompt, and never again outside it, where nothing would.
    bool receiving = false;

    // The far end's bytes are no frames: they are traced as they are while the mode runs.
    std::optional<TracedAsBytes> traced(std::in_place, services.pollPoint.trace(),
                                        portDeviceText(terminalPort).substr(0, 4));
    try {
      // At an error prompt of the terminal port, ESC leaves the mode.
      ErrorRecovery::EscapeLeaves escapeLeaves(services.recovery);
      console.clearWindow();
      devices.closePort();
      devices.openPort(portDeviceText(terminalPort));
      console.clearWindow();  // of the prompts, when the port took more than one try
      console.printLine();
      console.printLine("<ESC> TO RETURN");
      // Kept with the handler, which may outlive this call when the mode is abandoned.
      auto afterReturn = std::make_shared<bool>(false);
      devices.setReceiveHandler(
          eventPort, [&services, afterReturn] { terminalReceiveHandler(services, *afterReturn); });
      devices.receiveOn(eventPort);
      receiving = true;
      // While the mode runs the signal keys go to the far end as bytes; ESC is the way back.
      console.setKeyboardSignals(false);
      ScopeExit signalKeys([&console] { console.setKeyboardSignals(true); });
      ShownCursor cursor(console);  // where the next character goes, while the line is busy too
      KeyFeed keys(services);
      for (std::string key = keys.next(); key != std::string(1, kEscape); key = keys.next()) {
        show(console, key);
        devices.write(key);
      }
    } catch (const LeftAtPrompt&) {
      // ESC at an error prompt of the terminal port.
    } catch (const StatusRequestInstead&) {
      // The far end's device failed; the window is cleared and the tone sounded. The status
      // request follows from the hand-back, which also runs with status checking off.
    }

    // However the mode ended, every later frame goes to the radio.
    console.clearWindow();
    if (receiving) devices.receiveOff(eventPort);
    traced.reset();
    if (services.status.statusCheckingDisabled) {
      devices.closePort();
      civ.openControllerPort();
    } else {
      civ.requestStatus();
    }
  });
}

}  // namespace orvex
