#include "terminal/terminal_mode.h"

#include <memory>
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

void terminalMode(Services& services, CivLink& civ) {
  services.routine([&] {
    Console& console = services.console;
    Devices& devices = services.devices;
    const float terminalPort = services.settings.terminalPort;
    const int eventPort = static_cast<int>(roundHalfEven(terminalPort));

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
    if (services.status.statusCheckingDisabled) {
      devices.closePort();
      civ.openControllerPort();
    } else {
      civ.requestStatus();
    }
  });
}

}  // namespace orvex
