#include "app/shared_radio.h"

#include <cmath>
#include <optional>

#include "panel/front_panel.h"
#include "platform/number_form.h"

namespace orvex {

namespace {

RigVfo rigVfoOf(RadioSide side) {
  switch (side) {
    case RadioSide::A: return RigVfo::A;
    case RadioSide::B: return RigVfo::B;
    case RadioSide::Memory: break;
  }
  return RigVfo::Memory;
}

bool reachable(const Services& services, const CivLink& civ) {
  return services.devices.channelPort() == civ.controllerEventPort() &&
         !services.recovery.prompting();
}

}  // namespace

RigFacts rigFactsOf(const RadioProfile& radio) {
  RigFacts facts;
  facts.rangesHz.clear();
  for (const KHzRange& r : radio.ranges)
    facts.rangesHz.push_back({static_cast<std::uint32_t>(std::llround(r.low * 1000)),
                              static_cast<std::uint32_t>(std::llround(r.high * 1000))});
  facts.firstChannel = radio.firstChannel;
  facts.lastChannel = radio.lastChannel;
  facts.model = radio.hamlibModel;
  // Hamlib's name: the table's radios by their own, the program's radio by Hamlib's IC-725.
  if (radio.name.size() > 2 && radio.name.rfind("ic", 0) == 0)
    facts.modelName = "IC-" + radio.name.substr(2);
  else if (!radio.name.empty())
    facts.modelName = "IC-725";
  else
    facts.modelName = "Icom CI-V radio";
  return facts;
}

namespace {

// The frames of the set itself; the status request follows inside the setters, as for the
// operator's own commands.
void sendSet(Services& services, CivLink& civ, const RigRequest& request) {
  RadioStatus& status = services.status;
  switch (request.action) {
    case RigAction::SetFrequency:
      // As F does while nothing is read back: the panel shows what was set.
      if (status.statusCheckingDisabled) status.showFrequency(request.hz);
      civ.setFrequencyHz(request.hz);
      break;
    case RigAction::SetMode:
      civ.setMode(civ.modeFromLetter(modeLetters[static_cast<std::size_t>(request.mode)]));
      break;
    case RigAction::SetVfo:
      if (request.vfo == RigVfo::Memory) {
        // The memory mode on the channel last selected, as S would.
        int channel = static_cast<int>(roundHalfEven(status.selectedMemory));
        const RadioProfile& radio = services.profile;
        civ.selectMemory(radio.hasChannel(channel) ? channel : radio.firstChannel);
      } else {
        selectVfo(services, civ, request.vfo == RigVfo::A ? 'A' : 'B');
      }
      break;
    case RigAction::SetMemory: civ.selectMemory(request.channel); break;
    default: break;
  }
}

// The side a frequency or mode set names when it is not the one the radio is on.
std::optional<RigVfo> otherSide(const RadioStatus& status, const RigRequest& request) {
  bool bySide = request.action == RigAction::SetFrequency || request.action == RigAction::SetMode;
  if (!bySide || !request.target || *request.target == rigVfoOf(status.side)) return std::nullopt;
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
  const RigVfo back = rigVfoOf(services.status.side);
  if (int error = selectSide(services, civ, side)) return error;
  request.target.reset();
  int error = carryOutRigSet(services, civ, request);
  int backError = selectSide(services, civ, back);
  return error ? error : backError;
}

}  // namespace

RigReading readingOf(const RadioStatus& status) {
  RigReading reading;
  reading.vfo = rigVfoOf(status.side);
  reading.memory = static_cast<int>(roundHalfEven(status.selectedMemory));
  for (RadioSide side : {RadioSide::A, RadioSide::B, RadioSide::Memory}) {
    const SideReport& report = status.report(side);
    reading.sides[static_cast<int>(rigVfoOf(side))] = {report.reported, report.hz, report.mode};
  }
  return reading;
}

RigReading readingOf(const Services& services, const CivLink& civ) {
  RigReading reading = readingOf(services.status);
  reading.available = reachable(services, civ);
  return reading;
}

int carryOutRigSet(Services& services, CivLink& civ, const RigRequest& request) {
  if (!reachable(services, civ)) return rigerr::TimedOut;
  // A radio without RTTY would refuse the mode or take it for another, as M's R would.
  if (request.action == RigAction::SetMode && request.mode == ModeCode::Rtty &&
      !services.profile.rtty)
    return rigerr::InvalidArgument;
  if (std::optional<RigVfo> side = otherSide(services.status, request))
    return setOnOtherSide(services, civ, request, *side);
  const std::uint64_t replies = civ.repliesRead();
  const std::uint64_t refusals = civ.refusalsRead();
  try {
    ErrorRecovery::Unattended unattended(services.recovery);
    sendSet(services, civ, request);
  } catch (const UnattendedFailure&) {
    return rigerr::TimedOut;
  }
  if (civ.refusalsRead() != refusals) return rigerr::Rejected;
  // With status checking off nothing is read back: the frames went out, and that is all.
  if (!services.status.statusCheckingDisabled && civ.repliesRead() == replies)
    return rigerr::TimedOut;
  return rigerr::Ok;
}

}  // namespace orvex
