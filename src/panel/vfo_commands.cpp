#include <array>
#include <cstdint>

#include "panel/front_panel.h"

namespace orvex {

void vfoSelect(Services& services, CivLink& civ) {
  services.routine([&] {
    Console& console = services.console;
    std::string key;
    do {
      freshPrompt(console);
      console.printLine(" VFO-(A)  OR  VFO-(B)");
      key = upperCase(services.waitForKey());
      if (key == std::string(1, kEnter)) return;
    } while (key != "A" && key != "B");
    services.keyBeep();
    selectVfo(services, civ, key[0]);
  });
}

void selectVfo(Services& services, CivLink& civ, char letter) {
  services.routine([&] {
    bool a = letter == 'A';
    services.status.radioOn(a ? RadioSide::A : RadioSide::B);
    std::array<std::uint8_t, 1> vfo{a ? civ::vfoA : civ::vfoB};
    civ.sendFrame(civ::SelectVfo, vfo);
    civ.requestStatus();
  });
}

void disableStatusChecking(Services& services) {
  services.routine([&] {
    RadioStatus& status = services.status;
    status.statusCheckingDisabled = true;
    status.hideFrequencyAndMode();
  });
}

void enableStatusChecking(Services& services, CivLink& civ) {
  services.routine([&] {
    services.status.statusCheckingDisabled = false;
    civ.requestStatus();
  });
}

}  // namespace orvex
