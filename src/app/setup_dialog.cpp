#include "app/setup_dialog.h"

#include <initializer_list>
#include <string_view>

#include "platform/number_form.h"

namespace orvex {

namespace {

// Each question on a cleared window after an empty line, so that it stands on row 20.
void ask(Console& console, std::initializer_list<std::string_view> lines) {
  console.clearWindow();
  console.printLine();
  for (std::string_view line : lines) console.printLine(line);
}

// The accepted key among `accepted` (upper-cased); every other key is passed over in silence.
// The beep follows the setting in force before the answer is taken.
char askKey(Services& services, std::initializer_list<std::string_view> lines,
            std::string_view accepted) {
  ask(services.console, lines);
  char key = services.waitForKeyIn(accepted);
  services.keyBeep();
  return key;
}

// Seconds, 0.5 to 10, asked again without a tone until the answer is in range.
double askScanDelay(Console& console) {
  for (;;) {
    ask(console, {});
    double value = valueOfText(console.inputText("SCAN DELAY (SECONDS)"));
    if (value >= 0.5 && value <= 10) return value;
  }
}

}  // namespace

void setupDialog(Services& services) {
  bool saved = false;
  services.routine([&] {
    Console& console = services.console;
    Settings& settings = services.settings;
    settings.controllerPort = static_cast<float>(
        askKey(services, {"COM PORT FOR CONTROLLER", "(1) OR (2) ?"}, "12") - '0');
    settings.terminalPort = static_cast<float>(
        askKey(services, {"COM PORT FOR DUMB TERMINAL", "(1) OR (2) ?"}, "12") - '0');
    settings.monitorKind =
        askKey(services, {"(C)OLOR OR (M)ONOCHROME MONITOR ?"}, "CM") == 'C' ? 1.0f : 0.0f;
    settings.keyBeeps = askKey(services, {"KEYBOARD BEEPS (Y/N) ?"}, "YN") == 'Y' ? 1.0f : 0.0f;
    double delay = askScanDelay(console);
    services.keyBeep();  // by the answer just given
    settings.scanDelay = static_cast<float>(delay);

    console.clearWindow();
    console.print("** Saving CONFIG FILE **");
    services.writeSettings();
    // The settings file is closed by its write; the serial channel is the one left open.
    services.devices.closePort();
    saved = true;
  });
  if (saved) services.restartFromSettings();
}

}  // namespace orvex
