#include "directory_tool/directory_tool.h"

#include <charconv>
#include <filesystem>

#include "core/memory_record.h"
#include "directory/directory_file.h"
#include "directory_tool/memory_listing.h"
#include "platform/error.h"
#include "platform/escaped_text.h"
#include "platform/linux/station_lock.h"

namespace orvex::dirtool {

namespace {

// A failure that ends the command before anything is written: its message names the file.
struct Failed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::optional<int> entryNumber(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "1 entry", "16 entries".
std::string entries(int count) {
  return std::to_string(count) + (count == 1 ? " entry" : " entries");
}

std::string failureText(const PlatformError& e) {
  std::string text = e.subject().empty() ? "" : e.subject() + ": ";
  return text + std::string(e.text());
}

// The station folder's own file a path names, by its spelling or (for files that exist) by being
// the same file; "" for any other path. An export never writes over one of them.
std::string stationFileNamed(const std::string& path) {
  for (const char* own : {kDirectoryFile, kDirectoryCopy, "ORVEX.PIF"}) {
    if (std::filesystem::path(path).lexically_normal() == own) return own;
    std::error_code error;
    if (std::filesystem::equivalent(path, own, error)) return own;
  }
  return "";
}

class Command {
 public:
  Command(const Arguments& arguments, Station& station) : args_(arguments), station_(station) {}

  int run() {
    const std::string& c = args_.command;
    if (c == "list") return list();
    if (c == "check") return check();
    if (c == "import") return importList();
    if (c == "export") return exportList();
    if (c == "delete") return deleteRange();
    if (c == "compact") return compact();
    if (c == "sort") return sort();
    if (c == "memories") return memories();
    throw ArgumentError("unknown command " + c);
  }

 private:
  // Messages name files and quote rows, which may hold anything: what a terminal would act on
  // is shown escaped.
  void say(const std::string& text) {
    station_.err << kToolName << ": " << escapedControls(text) << "\n";
  }
  void say(const std::string& file, const Notice& notice, std::string_view kind = "") {
    // One write per message, composed in a buffer kept from one message to the next.
    line_.assign(kToolName).append(": ").append(escapedControls(file));
    if (notice.line > 0) line_.append(" line ").append(std::to_string(notice.line));
    line_.append(": ").append(kind).append(escapedControls(notice.text)).append("\n");
    station_.err.write(line_.data(), static_cast<std::streamsize>(line_.size()));
  }

  std::string read(const std::string& name) {
    try {
      return station_.files.readFile(name);
    } catch (const PlatformError& e) {
      throw Failed(failureText(e));
    } catch (const FileRefused& e) {
      throw Failed(e.what());
    }
  }

  // The folder's radio, for the range its frequencies must be in: the profile file, or the radio
  // at 28h when there is none. A refused file ends the command before anything is written.
  const RadioProfile& radio() {
    if (radio_) return *radio_;
    std::optional<std::string> bytes;
    try {
      bytes = station_.files.readFile(kProfileFile);
    } catch (const PlatformError& e) {
      if (e.number() != errnum::FileNotFound) throw Failed(failureText(e));
    }
    if (!bytes) return *(radio_ = defaultProfile());
    ProfileReading reading = readProfileText(*bytes);
    if (!reading.profile) throw Failed(std::string(kProfileFile) + ": " + reading.refusal);
    return *(radio_ = *reading.profile);
  }

  StationDirectory load() {
    std::string bytes = read(kDirectoryFile);
    try {
      return parseDirectoryFile(bytes);
    } catch (const PlatformError& e) {
      throw Failed(failureText(e) + " (the count line promises more entries than the file holds)");
    }
  }

  // Whether the directory file holds bytes a table made from it does not: part of it left unread,
  // or a file that does not load at all.
  bool fileHoldsMore() {
    std::string bytes;
    try {
      bytes = station_.files.readFile(kDirectoryFile);
    } catch (const PlatformError&) {
      return false;
    }
    try {
      return parseDirectoryFile(bytes).leftUnread;
    } catch (const PlatformError&) {
      return true;
    }
  }

  // The station folder's lock, taken before a command that writes reads ORVEX.DIR and held until
  // it ends: another program's change made in between would be lost under this one's table.
  void lockStation() {
    try {
      lock_ = station_.lockFolder();
    } catch (const StationBusy& busy) {
      throw Failed(std::string(kDirectoryFile) + " not changed: " + busy.what() +
                   ", which would overwrite the change at its next save");
    } catch (const std::exception& e) {
      throw Failed(std::string(kDirectoryFile) + " not changed: the station folder cannot be " +
                   "locked: " + e.what());
    }
  }

  // The directory back to its file through the careful save (under the lock taken before it was
  // read); the bytes are read back first, so a table the file cannot carry is never written. When
  // the old file held more than its entries (`keepOld`), it is kept as ORVEX.DIR.bak first, as the
  // program keeps it.
  void save(const StationDirectory& directory, bool keepOld) {
    std::string bytes = directoryFileBytes(directory);
    StationDirectory back = parseDirectoryFile(bytes);
    bool same = back.count == directory.count;
    for (int k = 1; same && k <= directory.count; ++k) same = back.entry(k) == directory.entry(k);
    if (!same)
      throw Failed(std::string(kDirectoryFile) + ": the table would not read back as it is; " +
                   "nothing written");
    try {
      if (keepOld && station_.files.keepCopy(kDirectoryFile, kDirectoryCopy))
        say(std::string(kDirectoryFile) + " held more than its entries: the old file is kept as " +
            kDirectoryCopy);
      station_.files.replaceFile(kDirectoryFile, bytes);
    } catch (const PlatformError& e) {
      throw Failed(failureText(e) + " (the old file is kept)");
    }
  }

  // Existing names the file cannot carry are mended before any write, and said so.
  void mendBeforeSave(StationDirectory& directory) {
    for (const Notice& n : mendStoredNames(directory))
      say(std::string(kDirectoryFile) + ": " + n.text);
  }

  void noOperands(std::size_t most = 0) {
    if (args_.operands.size() > most)
      throw ArgumentError(args_.command + " takes no operand " + args_.operands[most]);
  }

  int list() {
    noOperands();
    StationDirectory directory = load();
    for (const std::string& line : listLines(directory, args_.all)) station_.out << line << "\n";
    return kExitDone;
  }

  int check() {
    noOperands();
    std::string bytes = read(kDirectoryFile);
    std::vector<std::string> findings;
    try {
      findings = checkFindings(bytes, radio());
    } catch (const PlatformError& e) {
      throw Failed(failureText(e) + " (the count line promises more entries than the file holds)");
    }
    for (const std::string& finding : findings) station_.out << finding << "\n";
    if (findings.empty()) {
      const int count = parseDirectoryFile(bytes).count;
      station_.out << count << (count == 1 ? " entry" : " entries") << ", no problems\n";
    }
    return findings.empty() ? kExitDone : kExitLeftOut;
  }

  int importList() {
    if (args_.operands.empty()) throw ArgumentError("import needs the FILE of a channel list");
    noOperands(1);
    const std::string& file = args_.operands[0];
    ChannelList list;
    try {
      list = readChannelList(read(file), radio());
    } catch (const ListError& e) {
      throw Failed(file + (e.line > 0 ? " line " + std::to_string(e.line) : "") + ": " + e.what() +
                   (e.line > 0 ? "; nothing taken" : ""));
    }
    if (!args_.dryRun && !list.channels.empty()) lockStation();
    StationDirectory current;
    if (!args_.replace) current = load();
    const std::size_t rows = list.channels.size() + list.leftOut.size();
    ImportResult result = importChannels(current, std::move(list), args_.replace);
    // Notes and left-out rows in the order of their lines, as the operator reads the file.
    std::size_t note = 0, out = 0;
    while (note < result.notes.size() || out < result.leftOut.size()) {
      bool noteFirst =
          out == result.leftOut.size() ||
          (note < result.notes.size() && result.notes[note].line <= result.leftOut[out].line);
      if (noteFirst)
        say(file, result.notes[note++]);
      else
        say(file, result.leftOut[out++], "left out: ");
    }

    std::string summary =
        file + ": " + std::to_string(result.taken) + " of " + std::to_string(rows) + " rows taken";
    if (result.alreadyThere > 0)
      summary += " (" + std::to_string(result.alreadyThere) +
                 (result.alreadyThere == 1 ? " was" : " were") + " already in " + kDirectoryFile +
                 ")";
    const int status = result.leftOut.empty() ? kExitDone : kExitLeftOut;
    if (result.taken == 0) {
      station_.out << summary << "; " << kDirectoryFile << " left as it was\n";
      return status;
    }
    if (!args_.dryRun) save(result.directory, args_.replace ? fileHoldsMore() : current.leftUnread);
    station_.out << summary << "; " << kDirectoryFile << (args_.dryRun ? " would hold " : " holds ")
                 << entries(result.directory.count) << (args_.dryRun ? " (nothing written)" : "")
                 << "\n";
    // Rows left out (or Locations the list skips) leave their entries empty; the scan would wait
    // on each of them.
    int empty = 0;
    for (int k = 1; k <= result.directory.count; ++k) empty += isEmpty(result.directory.entry(k));
    if (empty > 0)
      station_.out << empty << (empty == 1 ? " empty entry" : " empty entries")
                   << " among them: orvex-directory compact drops them\n";
    return status;
  }

  // A list is never written over one of the station folder's own files.
  void refuseStationFileOperand() {
    if (args_.operands.empty()) return;
    const std::string own = stationFileNamed(args_.operands[0]);
    if (own == kDirectoryFile)
      throw Failed(args_.operands[0] + ": is the station directory itself; nothing written");
    if (!own.empty())
      throw Failed(args_.operands[0] + ": is the station folder's " + own +
                   ", which an export never replaces; nothing written");
  }

  // The list of `entries` in the chosen format, with what it says of them.
  std::string exported(const StationDirectory& entries, const std::string& source,
                       std::vector<Notice>& leftOut) {
    if (args_.format == ListFormat::Chirp) return chirpExport(entries, leftOut, radio());
    std::vector<Notice> notes;
    std::string text = rigmemExport(entries, leftOut, &notes, radio());
    for (const Notice& n : notes) say(source + ": " + n.text);
    return text;
  }

  int exportList() {
    noOperands(1);
    refuseStationFileOperand();
    StationDirectory directory = load();
    std::vector<Notice> leftOut;
    std::string text = exported(directory, kDirectoryFile, leftOut);
    return deliver(text, kDirectoryFile, leftOut);
  }

  // A list to the operand's file or standard output, after the notes of what it left out of
  // `source`; the exit status.
  int deliver(const std::string& text, const std::string& source,
              const std::vector<Notice>& leftOut) {
    for (const Notice& n : leftOut) say(source + ": left out: " + n.text);
    if (args_.operands.empty()) {
      station_.out << text;
    } else {
      try {
        station_.files.replaceFile(args_.operands[0], text);
      } catch (const PlatformError& e) {
        throw Failed(failureText(e));
      } catch (const FileRefused& e) {
        throw Failed(e.what());
      }
    }
    return leftOut.empty() ? kExitDone : kExitLeftOut;
  }

  int deleteRange() {
    if (args_.operands.size() != 1) throw ArgumentError("delete takes one N or N-M");
    const std::string& range = args_.operands[0];
    std::size_t dash = range.find('-');
    std::optional<int> first = entryNumber(range.substr(0, dash));
    std::optional<int> last =
        dash == std::string::npos ? first : entryNumber(range.substr(dash + 1));
    if (!first || !last || *first < 1 || *last < *first)
      throw ArgumentError("delete takes N or N-M with 1 <= N <= M, not " + range);
    lockStation();
    StationDirectory directory = load();
    if (*last > directory.count)
      throw Failed(std::string(kDirectoryFile) + " holds " + entries(directory.count) +
                   ": there is no entry " + std::to_string(*last));
    mendBeforeSave(directory);
    deleteEntries(directory, *first, *last);
    save(directory, directory.leftUnread);
    station_.out << (*first == *last ? "entry " + std::to_string(*first) : "entries " + range)
                 << " deleted; " << kDirectoryFile << " holds " << entries(directory.count) << "\n";
    return kExitDone;
  }

  int compact() {
    noOperands();
    lockStation();
    StationDirectory directory = load();
    mendBeforeSave(directory);
    int dropped = compactEntries(directory);
    if (dropped > 0) save(directory, directory.leftUnread);
    station_.out << dropped << (dropped == 1 ? " empty entry" : " empty entries") << " dropped; "
                 << kDirectoryFile << " holds " << entries(directory.count) << "\n";
    return kExitDone;
  }

  int sort() {
    noOperands();
    lockStation();
    StationDirectory directory = load();
    mendBeforeSave(directory);
    sortEntries(directory, args_.sortBy);
    save(directory, directory.leftUnread);
    station_.out << entries(directory.count) << " sorted by "
                 << (args_.sortBy == SortKey::Frequency ? "frequency" : "name") << "\n";
    return kExitDone;
  }

  // The memory record; a folder without one knows no channel. A record the program would not
  // trust is not used here either.
  MemoryRecord memoryRecord() {
    std::string bytes;
    try {
      bytes = station_.files.readFile(kMemoryRecordFile);
    } catch (const PlatformError& e) {
      if (e.number() == errnum::FileNotFound) return {};
      throw Failed(failureText(e));
    }
    MemoryRecordRead read = parseMemoryRecord(bytes, memoryLimitsOf(radio()));
    if (!read.problem.empty())
      throw Failed(std::string(kMemoryRecordFile) + ": " + read.problem + "; nothing written");
    return read.record;
  }

  int memories() {
    noOperands(args_.intoDirectory ? 0 : 1);
    MemoryRecord record = memoryRecord();
    if (args_.intoDirectory) return memoriesIntoDirectory(record);
    refuseStationFileOperand();
    std::string text;
    std::vector<Notice> leftOut;
    if (args_.memoryTable) {
      for (const std::string& line :
           memoryTableLines(record, radio().firstChannel, radio().lastChannel))
        text += line + "\n";
    } else {
      text = exported(channelsAsEntries(record), kMemoryRecordFile, leftOut);
    }
    return deliver(text, kMemoryRecordFile, leftOut);
  }

  int memoriesIntoDirectory(const MemoryRecord& record) {
    lockStation();
    StationDirectory directory = load();
    mendBeforeSave(directory);
    AddedChannels result = addChannels(directory, record);
    for (int channel : result.alreadyThere)
      say(std::string(kMemoryRecordFile) + ": left out: channel " + std::to_string(channel) +
          ": equal to an entry already in " + kDirectoryFile);
    if (result.added > 0) save(result.directory, directory.leftUnread);
    station_.out << result.added << (result.added == 1 ? " channel" : " channels") << " added, "
                 << result.alreadyThere.size() << " already there; " << kDirectoryFile << " holds "
                 << entries(result.directory.count) << "\n";
    return result.alreadyThere.empty() ? kExitDone : kExitLeftOut;
  }

  const Arguments& args_;
  Station& station_;
  std::string line_;
  std::optional<RadioProfile> radio_;
  std::shared_ptr<void> lock_;
};

}  // namespace

Arguments parseArguments(const std::vector<std::string>& args) {
  Arguments a;
  auto value = [&](std::size_t& k, const std::string& option) {
    if (k + 1 >= args.size()) throw ArgumentError(option + " needs a value");
    return args[++k];
  };
  std::vector<std::string> options;  // the command's own, checked once the command is known
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string& arg = args[k];
    if (arg == "--help" || arg == "-h") {
      a.help = true;
    } else if (arg == "--version") {
      a.version = true;
    } else if (arg == "-C") {
      a.folder = value(k, arg);
    } else if (arg == "--all" || arg == "--replace" || arg == "--dry-run" ||
               arg == "--into-directory") {
      options.push_back(arg);
    } else if (arg == "--format" || arg == "--by") {
      options.push_back(arg + "=" + value(k, arg));
    } else if (arg.starts_with("--format=") || arg.starts_with("--by=")) {
      options.push_back(arg);
    } else if (arg.size() > 1 && arg[0] == '-') {
      throw ArgumentError("unknown option " + arg);
    } else if (a.command.empty()) {
      a.command = arg;
    } else {
      a.operands.push_back(arg);
    }
  }
  if (a.help || a.version) return a;
  if (a.command.empty()) throw ArgumentError("no command given");
  static const std::vector<std::string> commands{"list",   "check",   "import", "export",
                                                 "delete", "compact", "sort",   "memories"};
  if (std::find(commands.begin(), commands.end(), a.command) == commands.end())
    throw ArgumentError("unknown command " + a.command);
  for (const std::string& option : options) {
    auto refuse = [&] { throw ArgumentError(option + " is not an option of " + a.command); };
    if (option == "--all") {
      if (a.command != "list") refuse();
      a.all = true;
    } else if (option == "--replace" || option == "--dry-run") {
      if (a.command != "import") refuse();
      (option == "--replace" ? a.replace : a.dryRun) = true;
    } else if (option == "--into-directory") {
      if (a.command != "memories") refuse();
      a.intoDirectory = true;
    } else if (option.starts_with("--format=")) {
      if (a.command != "export" && a.command != "memories") refuse();
      std::string f = option.substr(9);
      if (a.command == "memories" && f == "table") continue;
      if (f != "chirp" && f != "rigmem")
        throw ArgumentError(a.command == "memories" ? "--format is table, chirp or rigmem, not " + f
                                                    : "--format is chirp or rigmem, not " + f);
      a.format = f == "chirp" ? ListFormat::Chirp : ListFormat::Rigmem;
      a.memoryTable = false;
    } else {
      if (a.command != "sort") refuse();
      std::string by = option.substr(5);
      if (by != "frequency" && by != "name")
        throw ArgumentError("--by is frequency or name, not " + by);
      a.sortBy = by == "frequency" ? SortKey::Frequency : SortKey::Name;
    }
  }
  return a;
}

int runCommand(const Arguments& arguments, Station& station) {
  try {
    return Command(arguments, station).run();
  } catch (const Failed& e) {
    station.err << kToolName << ": " << escapedControls(e.what()) << "\n";
    return kExitFailed;
  } catch (const ArgumentError& e) {
    station.err << kToolName << ": " << escapedControls(e.what()) << "\n";
    return kExitFailed;
  }
}

}  // namespace orvex::dirtool
