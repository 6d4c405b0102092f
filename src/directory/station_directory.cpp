#include "directory/station_directory.h"

#include <algorithm>
#include <climits>

#include "core/data_fields.h"
#include "platform/number_form.h"
#include "platform/text_helpers.h"

namespace orvex {

DirectoryEntry& StationDirectory::slot(int k) {
  if (static_cast<std::size_t>(k) >= entries.size())
    entries.resize(static_cast<std::size_t>(k) + 1);
  return entries[static_cast<std::size_t>(k)];
}

const DirectoryEntry& StationDirectory::entry(int k) const {
  static const DirectoryEntry empty;
  if (k < 0 || static_cast<std::size_t>(k) >= entries.size()) return empty;
  return entries[static_cast<std::size_t>(k)];
}

StationDirectory parseDirectoryFile(std::string_view bytes) {
  FieldReader reader(bytes, kDirectoryFile);
  StationDirectory directory;
  // Clamped before rounding so that a huge count cannot overflow the whole-number conversion. The
  // table grows only as entries are read: a count far beyond the file ends with the file.
  double wanted = std::clamp(reader.readNumber(), -1.0, double{INT_MAX});
  int count = std::max(0, nearestWhole(wanted));
  for (int k = 1; k <= count; ++k) {
    DirectoryEntry entry;
    entry.name = reader.readText();
    entry.frequency = reader.readText();
    entry.mode = reader.readText();
    directory.slot(k) = std::move(entry);
  }
  directory.count = count;
  directory.leftUnread = reader.leftUnread();
  return directory;
}

std::string directoryFileBytes(const StationDirectory& directory) {
  int count = std::max(directory.count, 0);
  std::string bytes = numberForm(static_cast<float>(count)) + "\r\n";
  for (int k = 1; k <= count; ++k) {
    const DirectoryEntry& entry = directory.entry(k);
    bytes += fileField(entry.name) + "," + fileField(entry.frequency) + "," +
             fileField(entry.mode) + "\r\n";
  }
  return bytes;
}

}  // namespace orvex
