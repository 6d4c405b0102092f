#pragma once
// What the status panel shows, the record of what the radio last reported, and the flags that
// hold back the status refresh while a sequence of frames goes out.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "civ/codes.h"

#include "platform/scope_guard.h"

namespace orvex {

// The sides of the radio a report belongs to.
enum class RadioSide { A, B, Memory };

// What the radio last reported for one side; `reported` stays false until the first report.
struct SideReport {
  bool reported = false;
  std::uint32_t hz = 0;
  std::optional<ModeCode> mode;  // nothing: no report yet, or a code the program does not know
  bool operator==(const SideReport&) const = default;
};

struct RadioStatus {
  // The panel's texts. The program writes them through the operations below, so each text is
  // made in one place; they are what the panel shows and nothing more.
  std::string frequencyText;  // after " VFO FREQ->"; "" hides the item
  std::string sourceText;     // "VFO 'A '", "VFO 'B '" or "MEMORY "; "" hides the item
  std::string modeText;       // a four-character mode text or " NONE"; "" hides the item
  float selectedMemory = 0;   // 0 = none
  bool statusCheckingDisabled = false;

  // The radio's reports, kept apart from the texts: blanking a text while a reply is read,
  // hiding it with status checking off or a command's own text never touch them.
  RadioSide side = RadioSide::A;     // where the radio is, as far as the program knows
  RadioSide lastVfo = RadioSide::A;  // the VFO it goes back to when a channel is copied over
  std::array<SideReport, 3> reports;
  const SideReport& report(RadioSide s) const { return reports[static_cast<int>(s)]; }
  const SideReport& current() const { return report(side); }

  // The radio's own frequency or mode report (a reply or an announcement): the record keeps it
  // whole and the panel shows its text.
  void frequencyReported(std::uint32_t hz);
  void modeReported(std::uint8_t code);
  // The record alone: an announcement while the panel shows only what the operator set, or
  // what a set's frames carried while nothing is read back.
  void keepFrequency(std::uint32_t hz);
  void keepMode(std::uint8_t code);
  // The radio was put on a side (V, S): the record follows and the panel names it.
  void radioOn(RadioSide s);
  // A channel was copied to the VFO (I): the radio works on the VFO it was last on.
  void backOnVfo() { side = lastVfo; }

  // The panel's texts alone.
  void showFrequency(std::uint32_t hz);           // " 14250.5 KHz", " NONE" for 0
  void showTypedFrequency(std::string_view kHz);  // the text as typed, then " KHz"
  void showNoFrequency();                         // " NONE": a reply that named none
  void showMode(std::uint8_t code);               // "USB ", " NONE" for an unknown code
  void showModeName(std::string_view name);       // a stored mode name as it stands
  void showNoMode();                              // " NONE"
  void hideFrequencyAndMode();
  bool showsMemorySource() const;
};

// The panel's source text of a side.
std::string_view sourceTextOf(RadioSide side);

struct LoadingFlags {
  bool manualLoadActive = false;  // L is loading memories from the keyboard
  bool directoryOpen = false;     // the station directory screen is open
  bool memoryStepActive = false;  // U or D is stepping the memory channel
};

// A loading flag is raised with FlagRaised, so that a sequence abandoned by a failure never
// leaves a later setter silently skipping its status request.

}  // namespace orvex
