/*
 * Turns a station directory, or the raw bytes of its file, into list lines, findings, export text
 * or a changed table, without opening a file or printing. Entries are numbered from 1 to the
 * directory's count, and an entry equal to a default one counts as empty. The check and both
 * exports judge frequency and mode through the same helpers, and the check and the import find
 * repeats through the same station key. Problems go back as text or as notices with a line or
 * entry number, for the caller to show. Delete, compact, sort and mend work on the table they are
 * given, while the import builds a new one.
 */
#include "directory_tool/directory_edits.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <unordered_map>

#include "civ/codes.h"
#include "core/data_fields.h"
#include "platform/error.h"
#include "platform/number_form.h"
#include "platform/text_helpers.h"

namespace orvex::dirtool {

namespace {

std::string quoted(std::string_view text) { return "\"" + utf8FromScreenBytes(text) + "\""; }

// Characters, not bytes, of a UTF-8 text: what a terminal gives it.
std::size_t shownWidth(std::string_view utf8Text) {
  // In UTF-8 each byte after a character's first has the form 10xxxxxx, so only the other bytes
  // are counted: C3 A9 (é) gives 1, not 2.
  return static_cast<std::size_t>(std::count_if(utf8Text.begin(), utf8Text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

// A text already wider than the column comes back whole, so it pushes what follows to the right
// instead of losing its end.
std::string padded(std::string text, std::size_t width) {
  std::size_t shown = shownWidth(text);
  if (shown < width) text.append(width - shown, ' ');
  return text;
}

// The fields one line of the directory file holds, read by the program's own field reader.
std::vector<std::string> lineFields(std::string_view line) {
  // The line end that fileLines took off is put back, so the last field ends as it would in the
  // file.
  std::string bytes = std::string(line) + "\r\n";
  FieldReader reader(bytes, kDirectoryFile);
  std::vector<std::string> fields;
  // The reader's exception is the normal way out of this loop: it comes when no field is left, and
  // the fields read until then are the result.
  try {
    for (;;) fields.push_back(reader.readText());
  } catch (const PlatformError&) {
  }
  return fields;
}

// The file's lines, each without its line end; a Ctrl-Z ends the file as it does for the reader.
std::vector<std::string_view> fileLines(std::string_view bytes) {
  // Without a Ctrl-Z, find gives npos and substr keeps everything. The lines returned are views
  // into the caller's bytes, which must outlive them.
  bytes = bytes.substr(0, bytes.find('\x1A'));
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // The npos case is kept apart because npos + 1 wraps to 0, and the loop would then never end.
    // A last line without LF is still taken, and an LF at the very end adds no empty line.
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
  }
  return lines;
}

// An empty result means the frequency is usable. Spaces around the number are ignored for the
// test, but the unreadable case quotes the field as stored, so that they show.
std::string frequencyProblem(std::string_view frequency, const RadioProfile& radio) {
  std::string_view text = frequency;
  text = trimmed(text, " ");
  if (text.empty()) return "no frequency";
  std::optional<long long> hertz = hertzFromKilohertz(text);
  if (!hertz) return "frequency " + quoted(frequency) + " is not a number of kHz";
  if (!hertzInRange(*hertz, radio))
    return "frequency " + std::string(text) + " is outside " + rangeWords(radio);
  return {};
}

std::string modeProblem(std::string_view mode) {
  if (modeCodeOfName(mode)) return {};
  if (mode.empty()) return "no mode";
  return "mode " + quoted(mode) + " is not one of LSB USB AM CW RTTY FM";
}

}  // namespace

std::string stationKey(const DirectoryEntry& entry) {
  std::optional<long long> hertz = hertzFromKilohertz(entry.frequency);
  std::string key = entry.name;
  // Zero bytes between the fields keep "AB" + "C" apart from "A" + "BC". A readable frequency goes
  // in as hertz, so "14074" and "14074.000" both give 14074000; the "=" marks one kept as written,
  // so it cannot match a count of hertz.
  key.append(1, '\0').append(hertz ? std::to_string(*hertz) : "=" + entry.frequency);
  return key.append(1, '\0').append(entry.mode);
}

// The first twenty entries of a page stand in the left half (columns 1 to 39), the next twenty in
// the right half (columns 40 to 80).
int listRoom(int n) {
  if (n < 1 || n > kListedEntries) return 0;
  int lastColumn = (n - 1) % kPageEntries < kPageEntries / 2 ? 39 : 80;
  int firstColumn = lastColumn == 39 ? 1 : 40;
  // The left half has 39 columns and the right half 80 - 40 + 1 = 41. The number is measured as
  // numberForm prints it, so anything it puts around the digits takes room from the name too.
  return lastColumn - firstColumn + 1 - static_cast<int>(numberForm(static_cast<float>(n)).size());
}

std::vector<std::string> listLines(const StationDirectory& directory, bool all) {
  std::vector<std::string> lines;
  for (int k = 1; k <= directory.count; ++k) {
    const DirectoryEntry& entry = directory.entry(k);
    // A skipped entry leaves a gap in the numbers shown, since each line carries the entry's own
    // number, the one the delete command takes.
    if (isEmpty(entry) && !all) continue;
    std::string number = std::to_string(k);
    // The size is tested before the subtraction because it is unsigned and would wrap for a number
    // of more than three digits. Entry 7 gets two spaces before it.
    std::string line = std::string(number.size() < 3 ? 3 - number.size() : 0, ' ') + number;
    if (!isEmpty(entry)) {
      std::string frequency = entry.frequency;
      // The name is padded after its conversion to UTF-8, where one character may take several
      // bytes; padding by bytes would put the frequency column out of line. The frequency is set
      // right in 9 columns, so "14074" gets four spaces.
      line += "  " + padded(utf8FromScreenBytes(entry.name), kLongestName) + "  " +
              std::string(frequency.size() < 9 ? 9 - frequency.size() : 0, ' ') + frequency + "  " +
              utf8FromScreenBytes(entry.mode);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

// Reads the bytes twice, once as the program does and once line by line, and compares the two for
// each entry. Findings come in entry order, with the unread lines last. An exception from
// parseDirectoryFile goes on to the caller.
std::vector<std::string> checkFindings(std::string_view fileBytes, const RadioProfile& radio) {
  const StationDirectory directory = parseDirectoryFile(fileBytes);
  const std::vector<std::string_view> lines = fileLines(fileBytes);
  std::vector<std::string> findings;
  // Line ends of LF alone matter only to a reader that does not take them as line ends.
  std::string_view read = fileBytes.substr(0, fileBytes.find('\x1A'));
  // An LF is bare when it is the first byte or has no CR before it; one such LF anywhere before
  // the Ctrl-Z is enough.
  bool bareLineFeeds = false;
  for (std::size_t at = read.find('\n'); at != std::string_view::npos; at = read.find('\n', at + 1))
    bareLineFeeds = bareLineFeeds || at == 0 || read[at - 1] != '\r';
  // The parser itself is asked how it treats a bare LF, with a one-entry sample. If LF ends a line
  // for it, entry 1 has the mode "C" and bare LFs are no reason for misplaced fields.
  bareLineFeeds =
      bareLineFeeds && parseDirectoryFile(" 1 \r\nA,B,C\nD,E,F\r\n").entry(1).mode != "C";
  // The first entry of each station, for the ones after it that are the same.
  std::unordered_map<std::string, int> firstSame;
  for (int k = 1; k <= directory.count; ++k) {
    const DirectoryEntry& entry = directory.entry(k);
    const std::size_t lineIndex = static_cast<std::size_t>(k);  // line k + 1, counted from 0
    std::string at = std::string(kDirectoryFile) + " line " + std::to_string(k + 1) + ": entry " +
                     std::to_string(k) + ": ";
    auto report = [&](const std::string& why) { findings.push_back(at + why); };

    // An entry is in its place when its own line, read alone, gives its three fields.
    std::vector<std::string> own;
    // When the file has no such line, own stays empty and cannot equal the three fields, so the
    // entry is reported as out of place.
    if (lineIndex < lines.size()) own = lineFields(lines[lineIndex]);
    if (own != std::vector<std::string>{entry.name, entry.frequency, entry.mode}) {
      // Bare LFs are named first because they explain every shift at once. Next comes a line with
      // the wrong number of fields; a line with exactly three that still differs from its entry
      // was shifted by an earlier one.
      if (bareLineFeeds)
        report(
            "its fields lost their places: the file has line ends of LF alone, which orvex "
            "does not take as line ends");
      else if (own.size() != 3)
        report("its fields lost their places: the line holds " + std::to_string(own.size()) +
               " fields where 3 belong (a comma too many or too few), so every later entry is read "
               "shifted");
      else
        report(
            "its fields lost their places: they were read from other lines (an earlier line "
            "with a comma too many or too few)");
      // The fields of a misplaced entry belong to other lines, so judging its frequency, mode or
      // name would only add misleading findings.
      continue;
    }
    if (isEmpty(entry)) {
      report("no frequency (an empty entry; compact drops it)");
      continue;
    }
    if (std::string why = frequencyProblem(entry.frequency, radio); !why.empty()) report(why);
    if (std::string why = modeProblem(entry.mode); !why.empty()) report(why);
    // Only the first entry of a station goes into the map. If entries 2, 5 and 9 are the same,
    // both 5 and 9 are reported as the same as entry 2.
    if (auto first = firstSame.find(stationKey(entry)); first != firstSame.end())
      report("the same as entry " + std::to_string(first->second) +
             " (name, frequency and mode): the list shows it twice");
    else
      firstSame.emplace(stationKey(entry), k);
    // A room of 0 means the list never shows the entry, so no name is too long there. The name is
    // measured in its stored screen bytes, not in UTF-8.
    int room = listRoom(k);
    if (room > 0 && entry.name.size() > static_cast<std::size_t>(room))
      report("name of " + std::to_string(entry.name.size()) +
             " characters: the list shows only its first " + std::to_string(room));
  }
  // Lines after the count-th entry: the program never reads them, and its next save drops them.
  std::size_t firstUnread = static_cast<std::size_t>(directory.count) + 1;
  // 0 can stand for "none found" because index 0 is the count line and firstUnread is at least 1.
  // Blank lines at the end are not reported, but those between unread lines fall within the range
  // given.
  std::size_t lastUnread = 0;
  for (std::size_t i = firstUnread; i < lines.size(); ++i)
    if (lines[i].find_first_not_of(" \t") != std::string_view::npos) lastUnread = i;
  if (lastUnread >= firstUnread)
    findings.push_back(std::string(kDirectoryFile) + " lines " + std::to_string(firstUnread + 1) +
                       " to " + std::to_string(lastUnread + 1) + ": after the last of the " +
                       std::to_string(directory.count) +
                       " entries the count line gives: never read, and dropped at the next save");
  return findings;
}

// Rows are put in Location order, repeated Locations are dropped, the numbering is chosen, and
// then each row is placed or left out with a reason. The current directory is not changed; the
// result holds its own.
ImportResult importChannels(const StationDirectory& current, ChannelList list, bool replace) {
  ImportResult result;
  result.notes = std::move(list.notes);
  result.leftOut = std::move(list.leftOut);
  // The channels in Location order; of those with the same Location the later row is taken.
  std::vector<const Channel*> order;
  // The pointers lead into list.channels, which must not grow or move until the last row is
  // placed. Only the notes and leftOut members were moved out of the list.
  order.reserve(list.channels.size());
  for (const Channel& channel : list.channels) order.push_back(&channel);
  // The sort must be stable: rows with one Location keep the order they have in the list, and the
  // loop below relies on that to keep the last of them.
  std::stable_sort(order.begin(), order.end(),
                   [](const Channel* a, const Channel* b) { return a->location < b->location; });
  std::vector<const Channel*> taken;
  taken.reserve(order.size());
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i + 1 < order.size() && order[i + 1]->location == order[i]->location) {
      result.leftOut.push_back({order[i]->line, "Location " + std::to_string(order[i]->location) +
                                                    " is given again on line " +
                                                    std::to_string(order[i + 1]->line) +
                                                    ", which is taken"});
      continue;
    }
    taken.push_back(order[i]);
  }

  result.directory = replace ? StationDirectory{} : current;
  result.directory.changed = false;
  // After the sort the first Location is the lowest and the last the highest, so testing these two
  // covers all of them. Repeats are already gone, so no two rows can claim the same entry.
  const bool numbered = replace && !taken.empty() && taken.front()->location >= 1 &&
                        taken.back()->location <= kDirectorySlots;
  if (replace && !numbered && !taken.empty())
    result.notes.push_back({0, "Locations run from " + std::to_string(taken.front()->location) +
                                   " to " + std::to_string(taken.back()->location) +
                                   ": entries numbered from 1 in Location order"});
  // The entries there before the import, so a row the same as one of them is not added again.
  std::unordered_map<std::string, int> there;
  // Of equal entries already there, the first one is kept and named in the notice. Rows taken from
  // the list are not added to this map, so two equal rows within one list are both taken.
  if (!replace)
    for (int k = 1; k <= current.count; ++k)
      if (!isEmpty(current.entry(k))) there.emplace(stationKey(current.entry(k)), k);
  int last = result.directory.count;
  const std::string full =
      "the directory is full (" + std::to_string(kDirectorySlots) + " entries)";
  for (const Channel* channel : taken) {
    if (auto same = there.find(stationKey(channel->entry)); same != there.end()) {
      result.leftOut.push_back({channel->line, "the same as entry " + std::to_string(same->second) +
                                                   " (name, frequency and mode), already there"});
      ++result.alreadyThere;
      continue;
    }
    // With Locations 1 and 3, numbered placing fills entries 1 and 3 and leaves 2 empty, for a
    // count of 3; otherwise the two rows follow the last entry. Empty entries further up are not
    // filled.
    int k = numbered ? static_cast<int>(channel->location) : last + 1;
    // A numbered row cannot get here, as its Location was tested above. last stays as it is, so
    // each later new row is refused too, while a row already there still gets its own reason.
    if (k > kDirectorySlots) {
      result.leftOut.push_back({channel->line, full});
      continue;
    }
    result.directory.slot(k) = channel->entry;
    result.directory.count = std::max(result.directory.count, k);
    last = k;
    ++result.taken;
  }
  // The notices were made in Location order, but the import command merges the two lists by line
  // and needs each sorted. Stable sorting keeps several notices on one line in the order they were
  // made.
  auto byLine = [](const Notice& a, const Notice& b) { return a.line < b.line; };
  for (std::vector<Notice>* notices : {&result.notes, &result.leftOut})
    if (!std::is_sorted(notices->begin(), notices->end(), byLine))
      std::stable_sort(notices->begin(), notices->end(), byLine);
  return result;
}

// Gives one reason at most, the frequency before the mode, unlike the check, which reports both.
std::optional<std::string> exportRefusal(const DirectoryEntry& entry, const RadioProfile& radio) {
  if (std::string why = frequencyProblem(entry.frequency, radio); !why.empty()) {
    if (hertzFromKilohertz(entry.frequency) ||
        entry.frequency.find_first_not_of(' ') == std::string::npos)
      return why;
    return "frequency " + quoted(entry.frequency) +
           " is not a number of kHz with at most three decimals";
  }
  if (std::string why = modeProblem(entry.mode); !why.empty()) return why;
  return std::nullopt;
}

namespace {

// The walk both exports share: row gets the entry's number, the entry and its frequency in hertz,
// and must return the whole row with its line end. Empty entries are passed over without a notice.
// Numbers are not closed up after a gap, so the number in a row stays the entry's number in the
// directory.
template <class Row>
std::string exportRows(const StationDirectory& directory, std::vector<Notice>& leftOut,
                       const RadioProfile& radio, Row&& row) {
  std::string out;
  for (int k = 1; k <= directory.count; ++k) {
    const DirectoryEntry& entry = directory.entry(k);
    if (isEmpty(entry)) continue;
    if (std::optional<std::string> why = exportRefusal(entry, radio)) {
      leftOut.push_back({k, "entry " + std::to_string(k) + ": " + *why});
      continue;
    }
    out += row(k, entry, *hertzFromKilohertz(entry.frequency));
  }
  return out;
}

}  // namespace

std::string chirpExport(const StationDirectory& directory, std::vector<Notice>& leftOut,
                        const RadioProfile& radio) {
  std::string out =
      "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,"
      "RxDtcsCode,CrossMode,Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE\r\n";
  return out + exportRows(directory, leftOut, radio,
                          [](int k, const DirectoryEntry& entry, long long hz) {
                            // The values must stay in the order of the header's 21 columns. Only
                            // the number, name, frequency and mode come from the entry.
                            return csvLine({std::to_string(k),
                                            utf8FromScreenBytes(entry.name),
                                            megahertzText(hz),
                                            "",
                                            "0.000000",
                                            "",
                                            "88.5",
                                            "88.5",
                                            "023",
                                            "NN",
                                            "023",
                                            "Tone->Tone",
                                            entry.mode,
                                            "5.00",
                                            "",
                                            "50W",
                                            "",
                                            "",
                                            "",
                                            "",
                                            ""},
                                           "\r\n");
                          });
}

std::string rigmemExport(const StationDirectory& directory, std::vector<Notice>& leftOut,
                         std::vector<Notice>* notes, const RadioProfile& radio) {
  std::string out =
      "num,bank_num,channel_desc,vfo,ant,freq,mode,width,tx_freq,tx_mode,tx_width,split,"
      "rptr_shift,rptr_offs,tuning_step,rit,xit,funcs,ctcss_tone,ctcss_sql,dcs_code,dcs_sql,"
      "scan_group,flags,\n";
  // The name is changed in a copy, so the directory keeps its comma: "Paris, North" is written as
  // "Paris; North".
  auto row = [notes](int k, const DirectoryEntry& entry, long long hz) {
    std::string name = utf8FromScreenBytes(entry.name);
    if (name.find(',') != std::string::npos) {
      const std::string given = name;
      std::replace(name.begin(), name.end(), ',', ';');
      if (notes)
        notes->push_back({k, "entry " + std::to_string(k) + ": name \"" + given +
                                 "\" written as \"" + name +
                                 "\" (rigmem's CSV cannot carry a comma)"});
    }
    // The frequency is written in whole hertz, where the CHIRP rows have megahertz.
    return std::to_string(k) + ",0," + name + ",MEM,0," + std::to_string(hz) + "," + entry.mode +
           ",0,0,,0,off,None,0,0,0,0,0,0,0,0,0,0,0,\n";
  };
  return out + exportRows(directory, leftOut, radio, row);
}

void deleteEntries(StationDirectory& directory, int first, int last) {
  // Needs 1 <= first <= last <= count, which the caller checks. With 10 entries and 3 to 5
  // deleted, removed is 3: entries 6 to 10 move to 3 to 7, slots 8 to 10 are emptied and the count
  // becomes 7. Copying upward from first reads each entry before its slot is overwritten.
  int removed = last - first + 1;
  for (int k = first; k + removed <= directory.count; ++k)
    directory.slot(k) = directory.entry(k + removed);
  for (int k = std::max(first, directory.count - removed + 1); k <= directory.count; ++k)
    directory.slot(k) = {};
  directory.count -= removed;
}

int compactEntries(StationDirectory& directory) {
  int kept = 0;
  for (int k = 1; k <= directory.count; ++k) {
    if (isEmpty(directory.entry(k))) continue;
    ++kept;
    // kept never passes k, so a move overwrites only a slot already read. From A, empty, B, empty,
    // C, B goes to 2 and C to 3, slots 4 and 5 are emptied and 2 is returned.
    if (kept != k) directory.slot(kept) = directory.entry(k);
  }
  int dropped = directory.count - kept;
  for (int k = kept + 1; k <= directory.count; ++k) directory.slot(k) = {};
  directory.count = kept;
  return dropped;
}

void sortEntries(StationDirectory& directory, SortKey key) {
  if (directory.count < 2) return;
  // Element 0 of entries is not an entry: numbering starts at 1, so the range sorted is 1 to
  // count, and slots after it are not touched.
  auto first = directory.entries.begin() + 1;
  auto end = directory.entries.begin() + 1 + directory.count;
  // Rank 0 sorts by its key, 1 has no key, 2 is an empty entry.
  auto rank = [&](const DirectoryEntry& e) {
    if (isEmpty(e)) return 2;
    if (key == SortKey::Frequency) return hertzFromKilohertz(e.frequency) ? 0 : 1;
    return e.name.empty() ? 1 : 0;
  };
  std::stable_sort(first, end, [&](const DirectoryEntry& a, const DirectoryEntry& b) {
    int ra = rank(a), rb = rank(b);
    // Different ranks decide by themselves. Two entries both of rank 1 or both of rank 2 compare
    // as equal and keep their order. Only two of rank 0 go on, so both frequencies below are known
    // to be readable.
    if (ra != rb || ra != 0) return ra < rb;
    if (key == SortKey::Frequency)
      return *hertzFromKilohertz(a.frequency) < *hertzFromKilohertz(b.frequency);
    // Names that differ only in case compare as equal and stay in the order they had.
    return upperCased(a.name) < upperCased(b.name);
  });
}

std::vector<Notice> mendStoredNames(StationDirectory& directory) {
  std::vector<Notice> said;
  for (int k = 1; k <= directory.count; ++k) {
    DirectoryEntry& entry = directory.slot(k);
    // Names the file can carry are left exactly as they are and give no notice. The tool runs this
    // before it deletes, compacts or sorts, so the entry numbers in the notices are those of the
    // file as loaded.
    if (fileCarries(entry.name)) continue;
    MendedName mended = mendStoredName(entry.name);
    entry.name = mended.name;
    for (std::string& s : mended.said) said.push_back({k, "entry " + std::to_string(k) + ": " + s});
  }
  return said;
}

}  // namespace orvex::dirtool
