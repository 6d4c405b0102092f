#pragma once
// The channel lists operators keep, as rows for the station directory: CHIRP's CSV and the CSV
// Hamlib's rigmem saves, read into entries the directory file carries, with every row that could
// not be taken named with its line and the reason.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "civ/radio_profile.h"
#include "directory/station_directory.h"

namespace orvex::dirtool {

// One record of a CSV file: its fields and the line it begins on (from 1).
struct CsvRecord {
  std::vector<std::string> fields;
  int line = 0;
};

// A file that is no channel list at all (not a CHIRP or rigmem header), or one that cannot be read
// as CSV; `line` is where the fault is, 0 for the file as a whole.
class ListError : public std::runtime_error {
 public:
  explicit ListError(const std::string& what, int line = 0)
      : std::runtime_error(what), line(line) {}
  int line;
};

// Records as CHIRP's reader (Python's csv module) splits them: fields end at a comma; a field
// that begins with a double quote runs to the closing quote, with "" standing for one quote and
// line ends kept inside; CR LF, LF or CR end a record. Blank lines give no record. A quote left
// open at the end of the text is a ListError naming the line it opened on: taken as it is, it
// would swallow every row after it.
std::vector<CsvRecord> readCsv(std::string_view text);
// The same one record at a time.
class CsvReader {
 public:
  explicit CsvReader(std::string_view text) : text_(text) {}
  // The next record into `record` (its strings reused); false at the end of the text; ListError
  // for a quote never closed.
  bool next(CsvRecord& record);

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};
// One record as CHIRP writes it: a field holding a comma, a quote or a line end is quoted.
std::string csvLine(const std::vector<std::string>& fields, std::string_view lineEnd);

// Frequencies are held in whole hertz, so every conversion is exact.
// "14.090500" (MHz, up to six decimals; "14.0905 MHz" and "14090 kHz" too, as CHIRP reads them).
std::optional<long long> hertzFromMegahertz(std::string_view text);
// "14090500" (Hz as rigmem writes it; a fraction of zeros is allowed).
std::optional<long long> hertzFromHertz(std::string_view text);
// "14090.5" (kHz as the directory keeps it, up to three decimals); leading zeros and blanks around
// it are allowed.
std::optional<long long> hertzFromKilohertz(std::string_view text);
// The directory's text for a whole number of hertz: "14090.5", "7030", "3525.125".
std::string kilohertzText(long long hertz);
// "14.090500".
std::string megahertzText(long long hertz);
// Whether the radio receives it, each range's ends included: what the frequency prompts accept
// (100 to 29999.99 kHz for the radio at 28h).
bool hertzInRange(long long hertz, const RadioProfile& radio = defaultProfile());
// The ranges for a message: "100 to 29999.99 kHz", "500 to 30000 or 50000 to 54000 kHz".
std::string rangeWords(const RadioProfile& radio);

// A mode of a channel list as one of the six the directory stores: the six themselves, and the
// near ones (NFM, WFM -> FM, ...) with `mapped` set. nullopt for a mode with no counterpart.
struct ModeMatch {
  std::string_view name;
  bool mapped = false;
};
std::optional<ModeMatch> directoryMode(std::string_view listMode);

// A name the directory file carries and the list shows whole: UTF-8 turned into the screen's code
// page 437, control characters replaced, leading blanks and quotes dropped, commas replaced only
// in a name that also holds a quote (the file carries other commas in quotes), cut to 30
// characters. Each change is described in `said` ("" when there was none).
struct MendedName {
  std::string name;
  std::vector<std::string> said;
};
MendedName mendName(std::string_view utf8Name);
// The same rules for a name already in the directory (code page 437 bytes, not UTF-8), without
// the cut.
MendedName mendStoredName(std::string_view name);
// The directory's code page 437 bytes as UTF-8 for a terminal or a CSV file; control bytes as
// blanks.
std::string utf8FromScreenBytes(std::string_view bytes);

inline constexpr int kLongestName = 30;

// A line of the file that was read and what is said about it.
struct Notice {
  int line = 0;
  std::string text;
};

enum class ListFormat { Chirp, Rigmem };

// A channel taken from a list, with the place it asks for (CHIRP's Location, rigmem's num).
struct Channel {
  int line = 0;
  long long location = 0;
  DirectoryEntry entry;
};

struct ChannelList {
  ListFormat format = ListFormat::Chirp;
  std::vector<Channel> channels;
  std::vector<Notice> notes;    // mapped modes, mended names: taken all the same
  std::vector<Notice> leftOut;  // rows not taken, with the reason
};

// The rows of a CHIRP or rigmem CSV, told apart by the header. A UTF-8 byte order mark is
// skipped, and lines whose first field begins with "#" are comments, as CHIRP takes them.
// Rows outside the radio's ranges are left out.
ChannelList readChannelList(std::string_view bytes, const RadioProfile& radio = defaultProfile());

}  // namespace orvex::dirtool
