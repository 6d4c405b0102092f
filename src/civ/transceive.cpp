#include "civ/transceive.h"

namespace orvex {

namespace {

std::optional<TransceiveReport> reportOf(const CivFrame& frame, std::uint8_t radio) {
  if (frame.to != busEveryone || frame.from != radio) return std::nullopt;
  std::string_view data = frame.data();
  TransceiveReport report;
  if (frame.command() == civ::TransceiveFrequency) {
    // Four BCD bytes, or five with a zero hundreds-of-megahertz pair on the radios that send it.
    if (data.size() != 4 && !(data.size() == 5 && data[4] == 0)) return std::nullopt;
    std::optional<std::uint64_t> hz = bcdValue(data);
    if (!hz || *hz == 0) return std::nullopt;
    report.hz = static_cast<std::uint32_t>(*hz);
    return report;
  }
  if (frame.command() == civ::TransceiveMode) {
    // The mode, and on most radios the filter after it.
    if (data.empty() || data.size() > 2) return std::nullopt;
    report.mode = static_cast<std::uint8_t>(data[0]);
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
      if (std::optional<TransceiveReport> report = reportOf(piece.frame, radio_))
        reports.push_back(*report);
  return reports;
}

}  // namespace orvex
