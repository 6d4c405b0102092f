// The channel-list reader of orvex-directory. For any bytes that read as a CHIRP or rigmem list:
// - every channel taken is one the directory can use: a name the file carries and the list shows
//   whole, a frequency of 100 to 29999.99 kHz in the directory's exact text, one of the six modes;
// - the directory made of them reads back equal from its file bytes;
// - exported again and imported in place of everything, it gives the same file bytes.
#include <algorithm>
#include <cstdint>
#include <string>

#include "civ/codes.h"
#include "directory_tool/channel_rows.h"
#include "directory_tool/directory_edits.h"
#include "fuzz_check.h"

namespace {

using namespace orvex;
using namespace orvex::dirtool;

bool usable(const DirectoryEntry& entry) {
  if (!fileCarries(entry.name) || entry.name.size() > std::size_t(kLongestName)) return false;
  for (char c : entry.name)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
  std::optional<long long> hertz = hertzFromKilohertz(entry.frequency);
  return hertz && hertzInRange(*hertz) && kilohertzText(*hertz) == entry.frequency &&
         modeCodeOfName(entry.mode).has_value();
}

std::string fileBytes(const StationDirectory& directory) { return directoryFileBytes(directory); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ChannelList list;
  try {
    list = readChannelList(bytes);
  } catch (const ListError&) {
    return 0;
  }
  for (const Channel& channel : list.channels) FUZZ_CHECK(usable(channel.entry));
  for (bool replace : {false, true}) {
    ImportResult result = importChannels(StationDirectory{}, list, replace);
    FUZZ_CHECK(result.directory.count <= kDirectorySlots);
    FUZZ_CHECK(result.taken + result.leftOut.size() >= list.channels.size());
    const std::string written = fileBytes(result.directory);
    FUZZ_CHECK(fileBytes(parseDirectoryFile(written)) == written);
    for (ListFormat format : {ListFormat::Chirp, ListFormat::Rigmem}) {
      std::vector<Notice> leftOut;
      std::string exported = format == ListFormat::Chirp ? chirpExport(result.directory, leftOut)
                                                         : rigmemExport(result.directory, leftOut);
      FUZZ_CHECK(leftOut.empty());
      ImportResult again = importChannels(StationDirectory{}, readChannelList(exported), true);
      // rigmem's CSV cannot carry a comma in a name: it comes back as a semicolon.
      StationDirectory expected = result.directory;
      if (format == ListFormat::Rigmem)
        for (int k = 1; k <= expected.count; ++k)
          std::replace(expected.slot(k).name.begin(), expected.slot(k).name.end(), ',', ';');
      FUZZ_CHECK(fileBytes(again.directory) == fileBytes(expected));
    }
  }
  return 0;
}
