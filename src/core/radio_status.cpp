/*
 * Keeps the reports per side and the panel's texts as two separate records. The two Reported
 * methods update both by calling a keep and a show method, which can also be called alone. A
 * report is stored under the current side, so radioOn must run before reports that belong to a new
 * side.
 */
#include "core/radio_status.h"

namespace orvex {

namespace {
SideReport& reportOn(RadioStatus& status) { return status.reports[static_cast<int>(status.side)]; }

// Codes at or past the size of modeNames become nullopt, so the cast yields only values inside
// that table.
std::optional<ModeCode> knownMode(std::uint8_t code) {
  if (code >= modeNames.size()) return std::nullopt;
  return static_cast<ModeCode>(code);
}
}  // namespace

std::string_view sourceTextOf(RadioSide side) {
  switch (side) {
    case RadioSide::A: return "VFO 'A '";
    case RadioSide::B: return "VFO 'B '";
    case RadioSide::Memory: break;
  }
  return "MEMORY ";
}

void RadioStatus::frequencyReported(std::uint32_t hz) {
  keepFrequency(hz);
  showFrequency(hz);
}

void RadioStatus::modeReported(std::uint8_t code) {
  keepMode(code);
  showMode(code);
}

void RadioStatus::keepFrequency(std::uint32_t hz) {
  SideReport& report = reportOn(*this);
  report.reported = true;
  report.hz = hz;
}

void RadioStatus::keepMode(std::uint8_t code) {
  SideReport& report = reportOn(*this);
  report.reported = true;
  report.mode = knownMode(code);
}

void RadioStatus::radioOn(RadioSide s) {
  side = s;
  // Memory leaves lastVfo alone: after B and then Memory, backOnVfo() returns to B.
  if (s != RadioSide::Memory) lastVfo = s;
  sourceText = sourceTextOf(s);
}

void RadioStatus::showFrequency(std::uint32_t hz) {
  frequencyText = decodeFrequency(frequencyDataOf(hz));
}

void RadioStatus::showTypedFrequency(std::string_view kHz) {
  frequencyText = std::string(kHz) + " KHz";
}

void RadioStatus::showNoFrequency() { frequencyText = noneText; }

void RadioStatus::showMode(std::uint8_t code) { modeText = modeTextOf(code); }

void RadioStatus::showModeName(std::string_view name) { modeText = name; }

void RadioStatus::showNoMode() { modeText = noneText; }

void RadioStatus::hideFrequencyAndMode() {
  frequencyText.clear();
  modeText.clear();
}

// This tests the text, not side: backOnVfo() changes side but leaves the text at MEMORY.
bool RadioStatus::showsMemorySource() const {
  return sourceText == sourceTextOf(RadioSide::Memory);
}

}  // namespace orvex
