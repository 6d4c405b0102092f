#pragma once
// orvex-directory's view of the memory record ORVEX.MEM: the table of every channel, the known
// channels as directory entries (for the CHIRP and rigmem writers, and for adding to ORVEX.DIR).

#include <string>
#include <vector>

#include "core/memory_record.h"
#include "directory/station_directory.h"

namespace orvex::dirtool {

// One line per channel first..last, the channel number first: "7  10125      CW    name  W
// 2026-12-21 07:55:09", or "8  unknown" for a channel the record does not know.
std::vector<std::string> memoryTableLines(const MemoryRecord& record, int first, int last);

// The entry a known channel makes: its name (or "MEMORY n" when it was written with none, as
// W writes), the frequency in kHz with every hertz, its mode's name.
DirectoryEntry entryOfChannel(int channel, const MemoryChannel& memory);

// A table whose entry n is channel n, for the writers that number rows by entry: unknown
// channels are empty entries, which the writers pass over.
StationDirectory channelsAsEntries(const MemoryRecord& record);

struct AddedChannels {
  StationDirectory directory;
  int added = 0;
  std::vector<int> alreadyThere;  // channels left out as equal to an entry of the directory
};
// The known channels, in channel order, after the directory's last entry; a channel whose entry
// equals one already there (same name, frequency and mode) is left out.
AddedChannels addChannels(const StationDirectory& directory, const MemoryRecord& record);

}  // namespace orvex::dirtool
