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

}  // namespace orvex
