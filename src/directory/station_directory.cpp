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

namespace {

// Whether a text read back from its plain form would come out otherwise: a comma would end it
// early, and leading blanks or a leading double quote would be taken by the reader.
bool needsQuotes(std::string_view text) {
  return text.find(',') != std::string_view::npos ||
         (!text.empty() && (text.front() == '"' || text.front() == ' '));
}

// A field as the file writes it: plain, or in double quotes where the plain form would not read
// back the same.
std::string fieldText(const std::string& text) {
  return needsQuotes(text) ? "\"" + text + "\"" : text;
}

}  // namespace

bool fileCarries(std::string_view text) {
  if (text.find_first_of("\r\n\x1A") != std::string_view::npos) return false;
  return !needsQuotes(text) || text.find('"') == std::string_view::npos;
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
    bytes += fieldText(entry.name) + "," + fieldText(entry.frequency) + "," +
             fieldText(entry.mode) + "\r\n";
  }
  return bytes;
}

}  // namespace orvex
