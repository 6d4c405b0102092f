#pragma once
// The station directory screen (the T command): the list forty entries to a page, the prompt on
// row 25, tuning to an entry, the entry editor, loading entries into the radio's memory channels,
// the scan, and the way back to the main screen with the save of an edited directory.

#include <optional>
#include <string>
#include <string_view>

#include "core/services.h"
#include "directory/station_directory.h"
#include "link/civ_link.h"

namespace orvex {

// The editor goes one entry further than the list shows and the prompt tunes or loads.
inline constexpr int kLastEditableEntry = kListedEntries + 1;

class DirectoryScreen {
 public:
  DirectoryScreen(Services& services, CivLink& civ, StationDirectory& directory)
      : services_(services), civ_(civ), directory_(directory) {}

  // Opens the screen at entry 1 and answers the prompt until Q has handed the main screen back.
  void run();

  // The radio to entry v (taken to the nearest whole number): frequency, 0.2 s, mode, with no
  // status request. From the prompt an entry above the count is passed over.
  void tuneToEntry(double v, bool fromPrompt);
  void editEntry();
  // Entry n into memory channel `channel`: select, frequency, mode, write, 0.2 s apart.
  void writeEntryToMemory(int n, int channel, MemoryWrite how);
  // A note of the memory record (a failed save) on the prompt row, held for a moment.
  void showMemoryNote();
  void loadSingleMemory();
  void loadMemoryBlock();
  void scanDirectory();

 private:
  // Whether the radio receives an entry's frequency text.
  bool radioHas(const std::string& frequency) const;
  // The mode frame an entry's mode gives: none for a name of no mode, nor for RTTY on a radio
  // without it.
  std::optional<ModeCode> modeToSend(const std::string& mode) const;
  // One reply of the prompt; false when it was Q.
  bool prompt();
  void drawPage();
  void setBodyColours();
  void clearPromptRow();
  // Row 25 cleared and `prompt` read as a text there, with no line end.
  std::string askText(std::string_view prompt);
  // The same, as a number or a text, for the questions of E, L and B, which ESC leaves: nullopt
  // then.
  std::optional<double> askNumberOrLeave(std::string_view prompt);
  std::optional<std::string> askTextOrLeave(std::string_view prompt);
  // `text` at row 25 from `column`, cut where row 25 ends so that it never scrolls.
  void printOnPromptRow(int column, std::string_view text);
  void quit();
  // Dwell on the entry shown for the scan delay; false when X ended the scan.
  bool dwell();
  // The pause of the scan; false when X ended it.
  bool pauseScan();

  Services& services_;
  CivLink& civ_;
  StationDirectory& directory_;
  int pageFirst_ = 1;
};

}  // namespace orvex
