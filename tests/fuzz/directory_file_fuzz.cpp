// The directory file reader. Two properties:
// - a table the editor can make (texts the file carries, modes from the six names or empty for a
//   slot never filled) reads back equal from its file bytes;
// - for any bytes that read at all, every text read is one the file carries, and writing the table
//   and reading it again gives the same table (a text with a comma or a leading blank goes back in
//   quotes), with nothing left unread.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "civ/codes.h"
#include "directory/station_directory.h"
#include "fuzz_check.h"
#include "platform/error.h"

namespace {

using namespace orvex;

bool sameTable(const StationDirectory& a, const StationDirectory& b) {
  if (a.count != b.count) return false;
  std::size_t slots = std::max(a.entries.size(), b.entries.size());
  for (std::size_t k = 0; k < slots; ++k) {
    if (!(a.entry(static_cast<int>(k)) == b.entry(static_cast<int>(k)))) return false;
  }
  return true;
}

bool carried(const DirectoryEntry& entry) {
  return fileCarries(entry.name) && fileCarries(entry.frequency) && fileCarries(entry.mode);
}

void editorTable(FuzzedDataProvider& data) {
  StationDirectory table;
  table.count = data.ConsumeIntegralInRange(0, 600);
  for (int k = 1; k <= table.count && data.remaining_bytes() > 0; ++k) {
    if (data.ConsumeBool()) continue;  // a slot the editor skipped: saved as two commas
    DirectoryEntry& entry = table.slot(k);
    entry.name = data.ConsumeRandomLengthString(40);
    entry.frequency = data.ConsumeRandomLengthString(12);
    entry.mode = modeNames[data.ConsumeIntegralInRange<std::size_t>(0, modeNames.size() - 1)];
    if (!fileCarries(entry.name) || !fileCarries(entry.frequency)) entry = {};
  }
  StationDirectory back = parseDirectoryFile(directoryFileBytes(table));
  FUZZ_CHECK(sameTable(back, table));
}

void anyBytes(std::string_view bytes) {
  StationDirectory first;
  try {
    first = parseDirectoryFile(bytes);
  } catch (const PlatformError& error) {
    FUZZ_CHECK(error.number() == errnum::InputPastEnd);
    return;
  }
  // Every slot read holds at least its three field ends, so the count stays a whole number that
  // the count line carries exactly.
  FUZZ_CHECK(first.count >= 0 && static_cast<std::size_t>(first.count) <= bytes.size());
  FUZZ_CHECK(first.entries.size() >= std::size_t(kDirectorySlots) + 1);
  FUZZ_CHECK(first.entry(0) == DirectoryEntry{});
  for (int k = 1; k <= first.count; ++k) FUZZ_CHECK(carried(first.entry(k)));
  std::string written = directoryFileBytes(first);
  StationDirectory second = parseDirectoryFile(written);
  FUZZ_CHECK(sameTable(second, first));
  FUZZ_CHECK(!second.leftUnread);
  FUZZ_CHECK(directoryFileBytes(second) == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(bytes), size);
  anyBytes(text);
  FuzzedDataProvider data(bytes, size);
  editorTable(data);
  return 0;
}
