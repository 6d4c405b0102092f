#include "app/shared_radio.h"

#include <cmath>
#include <cstdlib>

#include "panel/front_panel.h"
#include "platform/number_form.h"

namespace orvex {

namespace {

std::uint32_t hzOfPanelText(const std::string& text) {
  // " 14250.5 KHz"; " NONE" and "" read as nothing.
  double kHz = std::strtod(text.c_str(), nullptr);
  if (!(kHz > 0)) return 0;
  return static_cast<std::uint32_t>(std::llround(kHz * 1000.0));
}

}  // namespace

RigReading readingOf(const RadioStatus& status) {
  RigReading reading;
  if (status.sourceText == "VFO 'B '")
    reading.vfo = RigVfo::B;
  else if (status.sourceText == "MEMORY ")
    reading.vfo = RigVfo::Memory;
  // Only the side the radio is on is known: the panel shows that side alone.
  RigSide& side = reading.sides[static_cast<int>(reading.vfo)];
  bool reportShown = status.reportedHz != 0 &&
                     decodeFrequency(frequencyDataOf(status.reportedHz)) == status.frequencyText;
  side.hz = reportShown ? status.reportedHz : hzOfPanelText(status.frequencyText);
  for (std::uint8_t code = 0; code < kModes.size(); ++code)
    if (status.modeText == kModes[code].panelText) side.mode = static_cast<ModeCode>(code);
  side.reported = side.hz != 0 || side.mode.has_value();
  reading.memory = static_cast<int>(roundHalfEven(status.selectedMemory));
  return reading;
}

namespace {

// Puts the radio on a side as V and S do: the memory side on the channel last selected.
void selectSide(Services& services, CivLink& civ, RigVfo side, int channel) {
  if (side == RigVfo::Memory)
    civ.selectMemory(channel >= 1 && channel <= 26 ? channel : 1);
  else
    selectVfo(services, civ, side == RigVfo::A ? 'A' : 'B');
}

int setOnCurrentSide(Services& services, CivLink& civ, const RigRequest& request) {
  RadioStatus& status = services.status;
  switch (request.action) {
    case RigAction::SetFrequency:
      services.routine([&] {
        // As F does while nothing is read back: the panel shows what was set.
        if (status.statusCheckingDisabled) {
          status.frequencyText = decodeFrequency(frequencyDataOf(request.hz));
          status.reportedHz = request.hz;
        }
        civ.setFrequency(exactKHzText(request.hz));
      });
      return rigerr::Ok;
    case RigAction::SetMode:
      services.routine([&] {
        ModeCode code = civ.modeFromLetter(modeLetters[static_cast<std::size_t>(request.mode)]);
        civ.setMode(code);
      });
      return rigerr::Ok;
    case RigAction::SetVfo:
      selectSide(services, civ, request.vfo,
                 static_cast<int>(roundHalfEven(status.selectedMemory)));
      return rigerr::Ok;
    case RigAction::SetMemory: civ.selectMemory(request.channel); return rigerr::Ok;
    default: return rigerr::Ok;
  }
}

}  // namespace

int carryOutRigSet(Services& services, CivLink& civ, const RigRequest& request) {
  const RigReading before = readingOf(services.status);
  bool bySide = request.action == RigAction::SetFrequency || request.action == RigAction::SetMode;
  if (!bySide || !request.target || *request.target == before.vfo)
    return setOnCurrentSide(services, civ, request);
  // The radio sets only the side it is on: switch to the other, set it, switch back, as Hamlib
  // does for a radio whose VFOs are not targetable.
  selectSide(services, civ, *request.target, before.memory);
  int error = setOnCurrentSide(services, civ, request);
  selectSide(services, civ, before.vfo, before.memory);
  return error;
}

}  // namespace orvex
