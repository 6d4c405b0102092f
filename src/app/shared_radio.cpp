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
  bool reportShown = status.reportedHz != 0 &&
                     decodeFrequency(frequencyDataOf(status.reportedHz)) == status.frequencyText;
  reading.hz = reportShown ? status.reportedHz : hzOfPanelText(status.frequencyText);
  for (std::uint8_t code = 0; code < modeNames.size(); ++code)
    if (status.modeText == modeTextOf(code)) reading.mode = static_cast<ModeCode>(code);
  if (status.sourceText == "VFO 'B '")
    reading.vfo = RigVfo::B;
  else if (status.sourceText == "MEMORY ")
    reading.vfo = RigVfo::Memory;
  reading.memory = static_cast<int>(roundHalfEven(status.selectedMemory));
  return reading;
}

int carryOutRigSet(Services& services, CivLink& civ, const RigRequest& request) {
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
        const RadioProfile& radio = services.profile;
        civ.selectMemory(radio.hasChannel(channel) ? channel : radio.firstChannel);
      } else {
        selectVfo(services, civ, request.vfo == RigVfo::A ? 'A' : 'B');
      }
      return rigerr::Ok;
    case RigAction::SetMemory:
      if (!services.profile.hasChannel(request.channel)) return rigerr::InvalidArgument;
      civ.selectMemory(request.channel);
      return rigerr::Ok;
    default: return rigerr::Ok;
  }
}

}  // namespace orvex
