#pragma once
// The station directory: the table of named stations and the byte form of its file "ORVEX.DIR".

#include <string>
#include <string_view>
#include <vector>

#include "core/data_fields.h"

namespace orvex {

// The slots every table has; a file may bring more entries, and the table grows to hold them.
inline constexpr int kDirectorySlots = 500;
inline constexpr const char* kDirectoryFile = "ORVEX.DIR";
// The list shows entries 1 to 480, forty to a page: twenty in each half of the screen.
inline constexpr int kListedEntries = 480;
inline constexpr int kPageEntries = 40;

// Three 8-bit texts; all empty in a slot that was never filled.
struct DirectoryEntry {
  std::string name;
  std::string frequency;  // kHz as typed, e.g. "14070.15"
  std::string mode;       // "LSB", "USB", "AM", "CW", "RTTY" or "FM" when typed in the editor
  bool operator==(const DirectoryEntry&) const = default;
};

struct StationDirectory {
  // Slot k holds entry k; slot 0 is never filled, saved or shown. There are always at least
  // slots 0..500, and at least 0..count.
  std::vector<DirectoryEntry> entries = std::vector<DirectoryEntry>(kDirectorySlots + 1);
  int count = 0;  // slots 1..count are in use
  bool changed = false;
  // The file held bytes the load did not take in (see FieldReader::leftUnread); the next save
  // keeps the old file beside the new one.
  bool leftUnread = false;

  // Entry k, the table grown to hold it.
  DirectoryEntry& slot(int k);
  // Entry k; an empty entry for a slot the table does not hold.
  const DirectoryEntry& entry(int k) const;
};

// The table held by the bytes of a directory file. Fields are read one after another, not by line:
// the count as a number, then name, frequency and mode for each slot 1..count. The table grows
// with the entries read, so a count above 500 keeps every entry; a count below 1 reads none.
// Raises PlatformError(InputPastEnd) when the file ends before the last field of the count-th
// entry.
StationDirectory parseDirectoryFile(std::string_view bytes);

// The file bytes of the table: the count line, then "name,frequency,mode" for slots 1..count, each
// line ended by CR LF and nothing after the last one. A text that needs them is put in quotes.
std::string directoryFileBytes(const StationDirectory& directory);

}  // namespace orvex
