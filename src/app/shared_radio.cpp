#include "app/shared_radio.h"

#include <cmath>
#include <cstdlib>
#include <optional>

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

// The side a frequency or mode set names when it is not the one the radio is on.
std::optional<RigVfo> otherSide(const RadioStatus& status, const RigRequest& request) {
  bool bySide = request.action == RigAction::SetFrequency || request.action == RigAction::SetMode;
  if (!bySide || !request.target || *request.target == readingOf(status).vfo) return std::nullopt;
  return request.target;
}

// Puts the radio on a side as V does.
int selectSide(Services& services, CivLink& civ, RigVfo side) {
  RigRequest select;
  select.action = RigAction::SetVfo;
  select.vfo = side;
  return carryOutRigSet(services, civ, select);
}

// The radio sets only the side it is on: switch to the other, set it, switch back, as Hamlib
// does for a radio whose VFOs are not targetable. A switch that failed sets nothing.
int setOnOtherSide(Services& services, CivLink& civ, RigRequest request, RigVfo side) {
  const RigVfo back = readingOf(services.status).vfo;
  if (int error = selectSide(services, civ, side)) return error;
  request.target.reset();
  int error = carryOutRigSet(services, civ, request);
  int backError = selectSide(services, civ, back);
  return error ? error : backError;
}

}  // namespace

int carryOutRigSet(Services& services, CivLink& civ, const RigRequest& request) {
  if (std::optional<RigVfo> side = otherSide(services.status, request))
    return setOnOtherSide(services, civ, request, *side);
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
      if (request.vfo == RigVfo::Memory) {
        // The memory mode on the channel last selected, as S would.
        int channel = static_cast<int>(roundHalfEven(status.selectedMemory));
        civ.selectMemory(channel >= 1 && channel <= 26 ? channel : 1);
      } else {
        selectVfo(services, civ, request.vfo == RigVfo::A ? 'A' : 'B');
      }
      return rigerr::Ok;
    case RigAction::SetMemory: civ.selectMemory(request.channel); return rigerr::Ok;
    default: return rigerr::Ok;
  }
}

}  // namespace orvex
