#include "directory/station_directory.h"

#include <algorithm>

#include "core/data_fields.h"
#include "platform/number_form.h"

namespace orvex {


StationDirectory parseDirectoryFile(std::string_view bytes) {
  FieldReader reader(bytes, kDirectoryFile);
  StationDirectory directory;
  // Clamped before rounding so that a huge count cannot overflow the whole-number conversion.
  double wanted = std::clamp(reader.readNumber(), -1.0, double{kDirectorySlots});
  directory.count = std::max(0L, roundHalfEven(wanted));
  for (int k = 1; k <= directory.count; ++k) {
    DirectoryEntry& entry = directory.entries[k];
    entry.name = reader.readText();
    entry.frequency = reader.readText();
    entry.mode = reader.readText();
  }
  return directory;
}

std::string directoryFileBytes(const StationDirectory& directory) {
  int count = std::clamp(directory.count, 0, kDirectorySlots);
  std::string bytes = numberForm(static_cast<float>(count)) + "\r\n";
  for (int k = 1; k <= count; ++k) {
    const DirectoryEntry& entry = directory.entries[k];
    bytes += entry.name + "," + entry.frequency + "," + entry.mode + "\r\n";
  }
  return bytes;
}

}  // namespace orvex
