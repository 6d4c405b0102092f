#include "link/transceive_listener.h"

namespace orvex {

TransceiveListener::TransceiveListener(Services& services, CivLink& civ)
    : services_(services), civ_(civ) {
  services_.devices.setUnclaimedReader([this] { return readAnnouncements(); });
  civ_.setLeftoverReader([this](std::string_view bytes, bool cut) {
    apply(bytes);
    // The reply began here: a frame left open before it was cut short.
    if (cut) decoder_ = TransceiveDecoder();
  });
}

TransceiveListener::~TransceiveListener() {
  services_.devices.setUnclaimedReader(nullptr);
  civ_.setLeftoverReader(nullptr);
}

bool TransceiveListener::readAnnouncements() {
  Devices& devices = services_.devices;
  // Only the controller port is the radio's, and a status request reads its own replies.
  if (services_.inStatusRequest() || devices.channelPort() != civ_.controllerEventPort())
    return false;
  return apply(devices.overhear());
}

bool TransceiveListener::apply(std::string_view bytes) {
  // A port opened afresh starts a new stream: what the decoder held of a frame before is gone.
  if (int opening = services_.devices.portOpenings(); opening != opening_) {
    decoder_ = TransceiveDecoder();
    opening_ = opening;
  }
  decoder_.setRadio(services_.profile.address);
  std::vector<TransceiveReport> reports = decoder_.feed(bytes);
  if (reports.empty()) return false;
  RadioStatus& status = services_.status;
  // While status checking is off the panel shows only what the operator set; the record still
  // keeps what the radio announced.
  const bool shown = !status.statusCheckingDisabled;
  for (const TransceiveReport& report : reports) {
    if (report.hz) status.keepFrequency(*report.hz);
    if (report.hz && shown) status.showFrequency(*report.hz);
    if (report.mode) status.keepMode(*report.mode);
    if (report.mode && shown) status.showMode(*report.mode);
  }
  return true;
}

}  // namespace orvex
