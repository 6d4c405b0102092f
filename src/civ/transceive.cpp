#include "civ/transceive.h"

#include <span>

namespace orvex {

namespace {

constexpr std::uint8_t kAnnouncedFrequency = 0x00;
constexpr std::uint8_t kAnnouncedMode = 0x01;

std::optional<TransceiveReport> reportOf(const CivFrame& frame) {
  if (frame.to != busEveryone || frame.from != radioAddress) return std::nullopt;
  std::string_view data = frame.data();
  std::span<const std::uint8_t> bytes{reinterpret_cast<const std::uint8_t*>(data.data()),
                                      data.size()};
  TransceiveReport report;
  if (frame.command() == kAnnouncedFrequency) {
    // Four BCD bytes, or five with a zero hundreds-of-megahertz pair on the radios that send it.
    if (bytes.size() != 4 && !(bytes.size() == 5 && bytes[4] == 0)) return std::nullopt;
    for (std::uint8_t b : bytes)
      if ((b >> 4) > 9 || (b & 0x0F) > 9) return std::nullopt;
    std::uint32_t hz = frequencyHzOf(bytes.first(4));
    if (hz == 0) return std::nullopt;
    report.hz = hz;
    return report;
  }
  if (frame.command() == kAnnouncedMode) {
    // The mode, and on most radios the filter after it.
    if (bytes.empty() || bytes.size() > 2) return std::nullopt;
    report.mode = bytes[0];
    return report;
  }
  return std::nullopt;
}

}  // namespace

std::vector<TransceiveReport> TransceiveDecoder::feed(std::string_view bytes) {
  // Fragments and frames spoilt by jam codes are passed over; only whole frames can be ours.
  std::vector<TransceiveReport> reports;
  for (const BusPiece& piece : splitter_.feed(bytes))
    if (piece.kind == PieceKind::Frame)
      if (std::optional<TransceiveReport> report = reportOf(piece.frame))
        reports.push_back(*report);
  return reports;
}

TransceiveListener::TransceiveListener(Services& services, CivLink& civ)
    : services_(services), civ_(civ) {
  services_.devices.setUnclaimedReader([this] { return readAnnouncements(); });
}

TransceiveListener::~TransceiveListener() { services_.devices.setUnclaimedReader(nullptr); }

bool TransceiveListener::readAnnouncements() {
  Devices& devices = services_.devices;
  // Only the controller port is the radio's, and a status request reads its own replies.
  if (services_.inStatusRequest() || devices.channelPort() != civ_.controllerEventPort())
    return false;
  std::vector<TransceiveReport> reports = decoder_.feed(devices.overhear());
  // While status checking is off the panel shows only what the operator set.
  if (reports.empty() || services_.status.statusCheckingDisabled) return false;
  RadioStatus& status = services_.status;
  for (const TransceiveReport& report : reports) {
    if (report.hz) {
      status.frequencyText = decodeFrequency(frequencyDataOf(*report.hz));
      status.reportedHz = *report.hz;
    }
    if (report.mode) status.modeText = std::string(modeTextOf(*report.mode));
  }
  return true;
}

}  // namespace orvex
