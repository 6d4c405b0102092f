/*
 * Turns the record of the radio's memory channels into printable table lines, or into directory
 * entries for the list writers and for ORVEX.DIR. Both functions that build a directory go through
 * entryOfChannel, so a channel gets the same name, frequency and mode text whether exported or
 * added. The record and directory passed in are left unchanged.
 */
#include "directory_tool/memory_listing.h"

#include <algorithm>
#include <cstdio>

#include "directory_tool/channel_rows.h"
#include "directory_tool/directory_edits.h"

namespace orvex::dirtool {

std::vector<std::string> memoryTableLines(const MemoryRecord& record, int first, int last) {
  // Taken over the whole record, not just first to last, so no name printed below is longer and
  // the unsigned subtraction that pads it cannot wrap.
  std::size_t widest = 0;
  for (const auto& [channel, memory] : record.channels)
    widest = std::max(widest, utf8FromScreenBytes(memory.name).size());
  std::vector<std::string> lines;
  for (int channel = first; channel <= last; ++channel) {
    char number[16];
    std::snprintf(number, sizeof number, "%2d  ", channel);
    auto known = record.channels.find(channel);
    if (known == record.channels.end()) {
      lines.push_back(std::string(number) + "unknown");
      continue;
    }
    const MemoryChannel& m = known->second;
    std::string name = utf8FromScreenBytes(m.name);
    std::string mode = m.mode ? std::string(modeNameOf(*m.mode)) : "-";
    char columns[64];
    std::snprintf(columns, sizeof columns, "%-10s %-4s ", exactKHzText(m.hz).c_str(), mode.c_str());
    lines.push_back(std::string(number) + columns + name + std::string(widest - name.size(), ' ') +
                    "  " + static_cast<char>(m.how) + "  " + m.when);
  }
  return lines;
}

DirectoryEntry entryOfChannel(int channel, const MemoryChannel& memory) {
  return {memory.name.empty() ? "MEMORY " + std::to_string(channel) : memory.name,
          exactKHzText(memory.hz),
          memory.mode ? std::string(modeNameOf(*memory.mode)) : std::string()};
}

StationDirectory channelsAsEntries(const MemoryRecord& record) {
  StationDirectory table;
  for (const auto& [channel, memory] : record.channels) {
    table.slot(channel) = entryOfChannel(channel, memory);
    // Channels 3 and 7 alone give a count of 7, which keeps entry numbers equal to channel
    // numbers.
    table.count = std::max(table.count, channel);
  }
  return table;
}

AddedChannels addChannels(const StationDirectory& directory, const MemoryRecord& record) {
  AddedChannels result;
  result.directory = directory;
  StationDirectory& d = result.directory;
  for (const auto& [channel, memory] : record.channels) {
    DirectoryEntry entry = entryOfChannel(channel, memory);
    bool there = false;
    // The bound grows with each entry added below, so a channel is also compared with those taken
    // earlier in this run: of two alike, the second goes to alreadyThere.
    for (int k = 1; k <= d.count && !there; ++k)
      there = stationKey(d.entry(k)) == stationKey(entry);
    if (there) {
      result.alreadyThere.push_back(channel);
      continue;
    }
    d.slot(++d.count) = entry;
    ++result.added;
  }
  return result;
}

}  // namespace orvex::dirtool
