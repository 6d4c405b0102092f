#include <string>

#include "panel/front_panel.h"
#include "platform/number_form.h"

namespace orvex {

void freshPrompt(Console& console) {
  console.clearWindow();
  console.printLine();
}

void showModeMenu(Console& console) {
  freshPrompt(console);
  console.printLine("    (L)SB         (A)M         (R)TTY");
  console.printLine();
  console.printLine("    (U)SB         (C)W         (F)M");
  console.printLine();
  console.printLine("       SELECTION-?");
}

void frequencyEntry(Services& services, CivLink& civ) {
  services.routine([&] {
    Console& console = services.console;
    float kHz;
    for (;;) {
      freshPrompt(console);
      kHz = static_cast<float>(console.inputNumber("FREQUENCY (KHz)"));
      if (kHz == 0) return;
      if (services.profile.inRange(kHz)) break;
      services.errorTone();
    }
    std::string text = numberText(kHz);
    // Nothing will be read back, so the panel shows what was asked for.
    if (services.status.statusCheckingDisabled) services.status.showTypedFrequency(text);
    civ.setFrequency(text);
  });
}

void modeEntry(Services& services, CivLink& civ) {
  services.routine([&] {
    showModeMenu(services.console);
    char key = services.waitForKeyIn(std::string(modeLetters) + kEnter);
    if (key == kEnter) return;
    if (modeCodeOfLetter(key) == ModeCode::Rtty && !services.profile.rtty) {
      // A radio without RTTY would refuse the mode or take it for another.
      services.errorTone();
      return;
    }
    services.keyBeep();
    civ.setMode(civ.modeFromLetter(key));
  });
}

}  // namespace orvex
