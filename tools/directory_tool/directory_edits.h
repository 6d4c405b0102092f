#pragma once
// What orvex-directory does to a station directory, apart from any file: the list, the check of
// the file's own bytes, the import of a channel list, the export, delete, compact and sort.

#include <string>
#include <string_view>
#include <vector>

#include "directory/station_directory.h"
#include "directory_tool/channel_rows.h"

namespace orvex::dirtool {

inline bool isEmpty(const DirectoryEntry& entry) { return entry == DirectoryEntry{}; }

// What makes two entries the same station: name, mode and the frequency by value where it is a
// number of kHz, else as written ("14074" and "14074.000" are the same).
std::string stationKey(const DirectoryEntry& entry);

// One line per entry: number, name, frequency in kHz, mode; empty entries only with `all`.
std::vector<std::string> listLines(const StationDirectory& directory, bool all);

// Every entry of the file's bytes the program cannot use, every entry the same as an earlier one
// (name, frequency by value, mode), and every line it never reads, as "ORVEX.DIR line 5: entry 4:
// no frequency". The bytes must load (parseDirectoryFile).
std::vector<std::string> checkFindings(std::string_view fileBytes,
                                       const RadioProfile& radio = defaultProfile());

// The columns the list can give a name of entry n: what is left of its half of the screen once
// the entry's number is printed. 0 for entries the list never shows.
int listRoom(int n);

struct ImportResult {
  StationDirectory directory;
  int taken = 0;
  int alreadyThere = 0;  // rows left out as the same as an entry already in the directory
  std::vector<Notice> notes;
  std::vector<Notice> leftOut;
};

// The channels added after the last entry, in the order of their Location, or (`replace`) in place
// of every entry. With `replace`, when every Location is from 1 to 500 the Location is the entry
// number and the numbers between stay empty entries, so an exported directory comes back as it
// was; otherwise the channels are numbered from 1 in Location order. A Location given twice keeps
// the later row. No more than 500 entries are made. Added after the last entry, a row the same as
// an entry already there is left out, so a list imported twice is not doubled.
ImportResult importChannels(const StationDirectory& current, ChannelList list, bool replace);

// An entry the export leaves out, with the reason; nullopt when it is written.
// Frequencies the radio does not receive are refused.
std::optional<std::string> exportRefusal(const DirectoryEntry& entry,
                                         const RadioProfile& radio = defaultProfile());
// CHIRP's header and one row per entry that is not empty, each written as CHIRP writes a simplex
// memory; lines end CR LF, as CHIRP's writer ends them. `leftOut` gets the refused entries.
std::string chirpExport(const StationDirectory& directory, std::vector<Notice>& leftOut,
                        const RadioProfile& radio = defaultProfile());
// The header and rows rigmem save writes for a memory channel, lines ended by LF. rigmem's CSV
// splits at every comma and knows no quotes, so a comma in a name is written as ";", said in
// `notes` (when given) for each entry.
std::string rigmemExport(const StationDirectory& directory, std::vector<Notice>& leftOut,
                         std::vector<Notice>* notes = nullptr,
                         const RadioProfile& radio = defaultProfile());

// Entries first..last (1-based, within the count) removed; later entries move up.
void deleteEntries(StationDirectory& directory, int first, int last);
// Every empty entry dropped; returns how many.
int compactEntries(StationDirectory& directory);
enum class SortKey { Frequency, Name };
// A stable sort; entries without a readable frequency (or name) after the others, empty entries
// last.
void sortEntries(StationDirectory& directory, SortKey key);

// Names the file cannot carry, mended in place by the import's rules; what was changed, by entry.
std::vector<Notice> mendStoredNames(StationDirectory& directory);

}  // namespace orvex::dirtool
