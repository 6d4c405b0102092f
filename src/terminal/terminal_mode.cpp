#include "terminal/terminal_mode.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/number_form.h"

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

// While the mode runs the signal keys go to the far end as bytes; ESC is the way back.
class SignalKeysAsBytes {
 public:
  explicit SignalKeysAsBytes(Console& console) : console_(console) {
    console_.setKeyboardSignals(false);
  }
  ~SignalKeysAsBytes() { console_.setKeyboardSignals(true); }
  SignalKeysAsBytes(const SignalKeysAsBytes&) = delete;
  SignalKeysAsBytes& operator=(const SignalKeysAsBytes&) = delete;

 private:
  Console& console_;
};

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

void terminalReceiveHandler(Services& services) {
  Devices& devices = services.devices;
  while (devices.bytesWaiting() > 0)
    for (char byte : devices.readWaiting()) show(services.console, std::string_view(&byte, 1));
}

void terminalMode(Services& services, CivLink& civ) {
  services.routine([&] {
    Console& console = services.console;
    Devices& devices = services.devices;
    const float terminalPort = services.settings.terminalPort;
    const int eventPort = static_cast<int>(roundHalfEven(terminalPort));

    console.clearWindow();
    // The far end's bytes are no frames: they are traced as they are while the mode runs.
    std::optional<TracedAsBytes> traced(std::in_place, services.pollPoint.trace(),
                                        portDeviceText(terminalPort).substr(0, 4));
    devices.closePort();
    devices.openPort(portDeviceText(terminalPort));
    console.clearWindow();  // of the prompts, when the port took more than one try
    console.printLine();
    console.printLine("<ESC> TO RETURN");
    devices.setReceiveHandler(eventPort, [&services] { terminalReceiveHandler(services); });
    devices.receiveOn(eventPort);
    {
      SignalKeysAsBytes signalKeys(console);
      for (std::string key = services.waitForKey(); key != std::string(1, kEscape);
           key = services.waitForKey()) {
        show(console, key);
        devices.write(key);
      }
    }

    console.clearWindow();
    devices.receiveOff(eventPort);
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
