#include "directory_tool/channel_rows.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "civ/codes.h"
#include "civ/modes.h"
#include "platform/linux/cp437.h"
#include "platform/text_helpers.h"
#include "platform/utf8.h"

namespace orvex::dirtool {

namespace {

// A range's end in whole hertz.
long long wholeHertz(double kHz) { return static_cast<long long>(kHz * 1000 + 0.5); }
// More digits than any frequency of a channel list: beyond this a text is refused, not overflowed.
constexpr std::size_t kMostWholeDigits = 12;

bool allDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A decimal text with `scale` decimals allowed, as a whole number of 10^-scale units.
std::optional<long long> scaledDecimal(std::string_view text, int scale) {
  std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if (!allDigits(whole) || !allDigits(fraction)) return std::nullopt;
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  if (fraction.size() > static_cast<std::size_t>(scale)) return std::nullopt;
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  if (whole.size() > kMostWholeDigits) return std::nullopt;
  long long value = 0;
  for (char c : whole) value = value * 10 + (c - '0');
  for (int k = 0; k < scale; ++k)
    value = value * 10 + (static_cast<std::size_t>(k) < fraction.size() ? fraction[k] - '0' : 0);
  return value;
}

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// One code point of UTF-8 from the front of `text`; U+FFFD for a byte that begins none.
char32_t takeCodePoint(std::string_view& text) {
  std::optional<Utf8Char> c = utf8CharAt(text);
  text.remove_prefix(c ? c->length : 1);
  return c ? c->codePoint : 0xFFFD;
}

std::string quoted(std::string_view text) { return "\"" + utf8FromScreenBytes(text) + "\""; }

// The rules both kinds of name share, over code page 437 bytes. The file carries a comma in a
// name inside quotes, so commas stay unless the name also holds a quote, which no field in quotes
// can.
void mendBytes(MendedName& mended) {
  std::string& name = mended.name;
  auto control = [](unsigned char c) { return c < 32 || c == 127; };
  const bool quoteInside = name.find('"', name.empty() ? 0 : 1) != std::string::npos;
  if (std::none_of(name.begin(), name.end(), control) &&
      (!quoteInside || name.find(',') == std::string::npos) &&
      (name.empty() || (name.front() != ' ' && name.front() != '"')))
    return;
  const std::string before = name;
  bool controls = false;
  for (char& c : name) {
    if (control(static_cast<unsigned char>(c))) {
      c = ' ';
      controls = true;
    }
  }
  std::size_t start = name.find_first_not_of(" \"");
  bool leading = start != 0 && !name.empty();
  name.erase(0, std::min(start, name.size()));
  bool commas = false;
  if (name.find('"') != std::string::npos)
    for (char& c : name)
      if (c == ',') {
        c = ';';
        commas = true;
      }
  if (controls || commas || leading) {
    std::string said;
    said.reserve(2 * before.size() + 64);
    said.append("name \"").append(utf8FromScreenBytes(before)).append("\" written as \"");
    said.append(utf8FromScreenBytes(name)).append("\" (");
    const char* separator = "";
    auto add = [&](const char* what) { said.append(separator).append(what), separator = ", "; };
    if (controls) add("control characters as blanks");
    if (commas) add("commas as semicolons, as the name holds a quote");
    if (leading) add("leading blanks and quotes dropped");
    said.append(")");
    mended.said.push_back(std::move(said));
  }
}

// The column of each field the reader uses, from the header; -1 when the file has none.
struct Columns {
  int location = -1, name = -1, frequency = -1, mode = -1;
  // CHIRP's columns the directory has no room for: a split's transmit frequency, the scan's skip.
  int duplex = -1, offset = -1, skip = -1;
};

int columnOf(const std::vector<std::string>& header, std::string_view name) {
  auto found = std::find(header.begin(), header.end(), name);
  return found == header.end() ? -1 : static_cast<int>(found - header.begin());
}

std::string_view field(const CsvRecord& record, int column) {
  if (column < 0 || static_cast<std::size_t>(column) >= record.fields.size()) return {};
  return record.fields[static_cast<std::size_t>(column)];
}

// A Location or num field: a whole number, as CHIRP's int() takes it.
std::optional<long long> wholeNumber(std::string_view text) {
  text = trimmed(text);
  bool negative = !text.empty() && text.front() == '-';
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  if (text.empty() || text.size() > kMostWholeDigits || !allDigits(text)) return std::nullopt;
  long long value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return negative ? -value : value;
}

}  // namespace

bool CsvReader::next(CsvRecord& record) {
  auto lineEndAt = [&](std::size_t at) { return text_[at] == '\r' || text_[at] == '\n'; };
  // Past one line end (CR LF, LF or CR) at `pos_`.
  auto passLineEnd = [&] {
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++line_;
  };
  while (pos_ < text_.size() && lineEndAt(pos_)) passLineEnd();  // blank lines
  if (pos_ >= text_.size()) return false;
  record.line = line_;
  // The field strings are kept and overwritten, so a long file costs no allocation per field.
  std::size_t count = 0;
  for (;;) {
    if (count == record.fields.size()) record.fields.emplace_back();
    std::string& value = record.fields[count++];
    value.clear();
    if (text_[pos_] == '"') {
      const int opened = line_;
      ++pos_;
      // Taken in runs up to the next quote; a doubled quote stands for one and the run goes on.
      for (;;) {
        std::size_t quote = std::min(text_.find('"', pos_), text_.size());
        std::string_view run = text_.substr(pos_, quote - pos_);
        // Line ends inside the quotes count as lines of the file: LF, and CR not before a LF.
        for (std::size_t i = 0; i < run.size(); ++i)
          if (run[i] == '\n' ||
              (run[i] == '\r' && (pos_ + i + 1 >= text_.size() || text_[pos_ + i + 1] != '\n')))
            ++line_;
        value.append(run);
        pos_ = quote;
        if (pos_ >= text_.size())
          throw ListError(
              "a quoted field opens here and no quote closes it before the end of "
              "the file",
              opened);
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
          value += '"';
          pos_ += 2;
          continue;
        }
        ++pos_;
        break;
      }
    }
    // Unquoted text, or what follows a closing quote, up to the field's end.
    std::size_t end = pos_;
    while (end < text_.size() && text_[end] != ',' && text_[end] != '\r' && text_[end] != '\n')
      ++end;
    value.append(text_.substr(pos_, end - pos_));
    pos_ = end;
    if (pos_ < text_.size() && text_[pos_] == ',') {
      ++pos_;
      if (pos_ < text_.size()) continue;
      if (count == record.fields.size()) record.fields.emplace_back();
      record.fields[count++].clear();  // a comma at the very end begins an empty last field
    }
    break;
  }
  record.fields.resize(count);
  if (pos_ < text_.size()) passLineEnd();
  return true;
}

std::vector<CsvRecord> readCsv(std::string_view text) {
  std::vector<CsvRecord> records;
  CsvReader reader(text);
  for (CsvRecord record; reader.next(record);) records.push_back(record);
  return records;
}

std::string csvLine(const std::vector<std::string>& fields, std::string_view lineEnd) {
  std::string out;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    if (k > 0) out += ',';
    const std::string& f = fields[k];
    if (f.find_first_of(",\"\r\n") == std::string::npos) {
      out += f;
      continue;
    }
    out += '"';
    for (char c : f) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  out += lineEnd;
  return out;
}

std::optional<long long> hertzFromMegahertz(std::string_view text) {
  text = trimmed(text);
  if (endsWith(text, " MHz")) return hertzFromMegahertz(text.substr(0, text.size() - 4));
  if (endsWith(text, " kHz")) {
    auto kHz = wholeNumber(text.substr(0, text.size() - 4));
    if (!kHz || *kHz < 0) return std::nullopt;
    return *kHz * 1000;
  }
  return scaledDecimal(text, 6);
}

std::optional<long long> hertzFromHertz(std::string_view text) {
  return scaledDecimal(trimmed(text), 0);
}

std::optional<long long> hertzFromKilohertz(std::string_view text) {
  return scaledDecimal(trimmed(text), 3);
}

std::string kilohertzText(long long hertz) {
  // A row's frequency may be negative; the rest is the program's own kHz text.
  if (hertz < 0) return "-" + exactKHzText(0ULL - static_cast<unsigned long long>(hertz));
  return exactKHzText(static_cast<unsigned long long>(hertz));
}

std::string megahertzText(long long hertz) {
  return std::to_string(hertz / 1'000'000) + "." +
         std::to_string(1'000'000 + hertz % 1'000'000).substr(1);
}

bool hertzInRange(long long hertz, const RadioProfile& radio) {
  for (const KHzRange& r : radio.ranges)
    if (hertz >= wholeHertz(r.low) && hertz <= wholeHertz(r.high)) return true;
  return false;
}

std::string rangeWords(const RadioProfile& radio) {
  std::string text;
  for (const KHzRange& r : radio.ranges)
    text += (text.empty() ? "" : " or ") + kilohertzText(wholeHertz(r.low)) + " to " +
            kilohertzText(wholeHertz(r.high));
  return text + " kHz";
}

std::optional<ModeMatch> directoryMode(std::string_view listMode) {
  // The program's mode table holds CHIRP's and Hamlib's names for the radio's six modes.
  std::optional<ModeByName> found = modeOfDirectoryName(upperCased(trimmed(listMode)));
  if (!found) return std::nullopt;
  return ModeMatch{modeRow(found->code).name, found->near};
}

MendedName mendName(std::string_view utf8Name) {
  MendedName mended;
  bool unknown = false;
  // Characters such as U+263A that code page 437 draws at a control byte's place: the program's
  // screen takes those bytes as controls, so they become blanks, and the note names them, since
  // the name before and after would look the same.
  std::vector<char32_t> pictures;
  for (std::string_view rest = utf8Name; !rest.empty();) {
    char32_t point = takeCodePoint(rest);
    // ASCII is the same in code page 437; its control characters are mended below.
    std::optional<std::uint8_t> byte =
        point < 128 ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(point))
                    : unicodeToCp437(point);
    if (!byte) unknown = true;
    if (point >= 128 && byte && (*byte < 32 || *byte == 127) &&
        std::find(pictures.begin(), pictures.end(), point) == pictures.end())
      pictures.push_back(point);
    mended.name += static_cast<char>(byte.value_or('?'));
  }
  if (unknown)
    mended.said.push_back("name " + quoted(mended.name) +
                          ": characters the screen cannot show written as \"?\"");
  if (!pictures.empty()) {
    std::string said = "name " + quoted(mended.name) + ": ";
    for (std::size_t k = 0; k < pictures.size(); ++k) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(pictures[k]));
      said.append(k > 0 ? ", " : "")
          .append(utf8(pictures[k]))
          .append(" (")
          .append(code)
          .append(")");
    }
    said += pictures.size() == 1 ? " is a control character" : " are control characters";
    said += " on the program's screen, written as a blank";
    mended.said.push_back(std::move(said));
  }
  mendBytes(mended);
  if (mended.name.size() > static_cast<std::size_t>(kLongestName)) {
    mended.said.push_back("name " + quoted(mended.name) + " of " +
                          std::to_string(mended.name.size()) + " characters cut to " +
                          std::to_string(kLongestName));
    mended.name.resize(kLongestName);
  }
  return mended;
}

MendedName mendStoredName(std::string_view name) {
  MendedName mended{std::string(name), {}};
  mendBytes(mended);
  return mended;
}

std::string utf8FromScreenBytes(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    // Plain ASCII stays as it is; a control byte (a hand-edited file can hold one) shows as a
    // blank, so no terminal acts on it and no CSV file carries it.
    if (byte < 32 || byte == 127)
      out += ' ';
    else if (byte < 128)
      out += c;
    else
      out += utf8(cp437ToUnicode(byte));
  }
  return out;
}

ChannelList readChannelList(std::string_view bytes, const RadioProfile& radio) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  CsvReader reader(bytes);
  auto comment = [](const CsvRecord& r) {
    return !r.fields.empty() && r.fields[0].starts_with('#');
  };
  CsvRecord header;
  bool found = false;
  while (!found && reader.next(header)) found = !comment(header);
  if (!found) throw ListError("no header line: not a CHIRP or rigmem CSV");

  ChannelList list;
  Columns columns;
  const std::vector<std::string> names = header.fields;
  if (!names.empty() && names[0] == "Location") {
    list.format = ListFormat::Chirp;
    columns = {0,
               columnOf(names, "Name"),
               columnOf(names, "Frequency"),
               columnOf(names, "Mode"),
               columnOf(names, "Duplex"),
               columnOf(names, "Offset"),
               columnOf(names, "Skip")};
    if (columns.frequency < 0) throw ListError("a CHIRP header without a Frequency column");
    if (columns.mode < 0)
      list.notes.push_back({header.line, "no Mode column: every row taken as FM, as CHIRP does"});
  } else if (!names.empty() && names[0] == "num") {
    list.format = ListFormat::Rigmem;
    columns = {0, columnOf(names, "channel_desc"), columnOf(names, "freq"),
               columnOf(names, "mode")};
    if (columns.frequency < 0) throw ListError("a rigmem header without a freq column");
  } else {
    throw ListError(
        "not a CHIRP CSV (header Location,Name,Frequency,...) nor a rigmem CSV (header "
        "num,...,freq,mode,...)");
  }
  const bool chirp = list.format == ListFormat::Chirp;
  list.channels.reserve(static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')));

  for (CsvRecord row; reader.next(row);) {
    const CsvRecord* record = &row;
    if (comment(*record)) continue;
    const int line = record->line;
    auto leaveOut = [&](std::string why) { list.leftOut.push_back({line, std::move(why)}); };

    std::string_view locationText = field(*record, columns.location);
    std::optional<long long> location = wholeNumber(locationText);
    if (!location) {
      leaveOut((chirp ? "Location " : "num ") + quoted(locationText) + " is not a whole number");
      continue;
    }
    std::string_view frequencyText = field(*record, columns.frequency);
    std::optional<long long> hertz =
        chirp ? hertzFromMegahertz(frequencyText) : hertzFromHertz(frequencyText);
    if (trimmed(frequencyText).empty() || (hertz && *hertz == 0)) {
      leaveOut("no frequency");
      continue;
    }
    if (!hertz) {
      leaveOut("frequency " + quoted(frequencyText) +
               (chirp ? " is not a number of MHz with at most six decimals"
                      : " is not a whole number of Hz"));
      continue;
    }
    if (!hertzInRange(*hertz, radio)) {
      leaveOut((chirp ? megahertzText(*hertz) + " MHz (" : std::to_string(*hertz) + " Hz (") +
               kilohertzText(*hertz) + " kHz) is outside " + rangeWords(radio));
      continue;
    }
    std::string_view modeText = columns.mode < 0 ? "FM" : field(*record, columns.mode);
    std::optional<ModeMatch> mode = directoryMode(modeText);
    if (trimmed(modeText).empty()) {
      leaveOut("no mode");
      continue;
    }
    if (!mode) {
      leaveOut("mode " + quoted(modeText) + " is not one of LSB USB AM CW RTTY FM");
      continue;
    }
    if (mode->mapped)
      list.notes.push_back({line, "mode " + std::string(trimmed(modeText)) + " taken as " +
                                      std::string(mode->name)});
    // A split memory transmits on the frequency in Offset; an entry holds one frequency.
    if (trimmed(field(*record, columns.duplex)) == "split") {
      std::string_view transmit = trimmed(field(*record, columns.offset));
      list.notes.push_back(
          {line,
           "Duplex split: only the receive frequency taken, the transmit "
           "frequency " +
               (transmit.empty() ? std::string("(none given)") : std::string(transmit) + " MHz") +
               " is dropped"});
    }
    if (std::string_view skip = trimmed(field(*record, columns.skip)); !skip.empty())
      list.notes.push_back({line, "Skip " + quoted(skip) +
                                      " dropped: the directory has no skip mark, and the scan "
                                      "visits every entry"});
    MendedName name = mendName(field(*record, columns.name));
    for (std::string& said : name.said) list.notes.push_back({line, std::move(said)});
    list.channels.push_back(
        {line, *location, {std::move(name.name), kilohertzText(*hertz), std::string(mode->name)}});
  }
  return list;
}

}  // namespace orvex::dirtool
