// The check on this machine's serial ports: the program's own port table, clock and poll point,
// with no screen taken over.

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <vector>

#include "civ/radio_profile.h"
#include "core/memory_record.h"
#include "core/settings.h"
#include "linkcheck/bus_monitor.h"
#include "linkcheck/link_check.h"
#include "linkcheck/port_holder.h"
#include "platform/error.h"
#include "platform/linux/disk_files.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/poll_sleeper.h"
#include "platform/linux/process_signals.h"
#include "platform/linux/station_lock.h"
#include "platform/linux/termios_port.h"

namespace orvex::linkcheck {

namespace {

// The station folder's profile file as orvex reads it: the radio at 28h when there is none.
ProfileReading folderProfile(const Arguments& arguments) {
  try {
    return readProfileText(DiskFiles(arguments.folder).readFile(kProfileFile));
  } catch (const PlatformError&) {
    return {defaultProfile(), {}};
  }
}

PortChoice portOf(const Arguments& arguments) {
  std::optional<std::string> settings;
  try {
    DiskFiles files(arguments.folder);
    settings = files.readFile(kSettingsFile);
  } catch (const PlatformError&) {
  }
  return choosePort(arguments, settings);
}

// The machine's ports at `baud`, with the device named outright, if any, as port 1.
std::unique_ptr<TermiosPortTable> termiosTables(Clock& clock, const PortChoice& port, int baud,
                                                const std::string& folder) {
  TermiosPortConfig config;
  config.folder = folder;
  config.line.baud = baud;
  config.device1 = port.path;
  return std::make_unique<TermiosPortTable>(clock, std::move(config));
}

}  // namespace

int runMonitor(const Arguments& arguments, const Output& out) {
  installSignalHandlers();  // Ctrl+C unwinds to the summary, and the port is put back
  PortChoice port = portOf(arguments);
  LinuxClock clock;
  PollSleeper sleeper(clock);
  PollPoint pollPoint(clock, sleeper);
  auto tables = [&](int baud) { return termiosTables(clock, port, baud, arguments.folder); };
  BusMonitor monitor(pollPoint, tables, port, out);
  if (!monitor.open()) return 2;
  try {
    monitor.listen(kNoDeadline);
  } catch (const TerminationRequested&) {
    // The operator's Ctrl+C (or a termination signal): the summary of what was heard.
  }
  monitor.finish();
  return 0;
}

int runDecode(const std::string& path, const Output& out, const Output& err) {
  std::error_code why;
  if (std::filesystem::is_directory(path, why)) {
    err(path + ": is a directory");
    return 2;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err(path + ": " + std::strerror(errno));
    return 2;
  }
  BusSummary summary;
  RecordingReader reader([&summary](RecordedPiece&& p) { summary.add(p); });
  // Read in blocks and split at line ends; a line is held until its end comes, up to the longest
  // line a recording has, so memory stays that of one line whatever the file's size.
  std::string line;
  bool overlong = false;
  std::vector<char> block(1 << 16);
  while (in) {
    in.read(block.data(), static_cast<std::streamsize>(block.size()));
    std::string_view got(block.data(), static_cast<std::size_t>(in.gcount()));
    while (!got.empty()) {
      std::size_t end = got.find('\n');
      std::string_view piece = got.substr(0, end);
      if (!overlong && line.size() + piece.size() > kLongestRecordingLine) {
        overlong = true;
        line.clear();
      }
      if (!overlong) line.append(piece);
      if (end == std::string_view::npos) break;
      if (overlong)
        reader.overlongLine();
      else
        reader.line(line);
      line.clear();
      overlong = false;
      got.remove_prefix(end + 1);
    }
  }
  if (in.bad()) {
    err(path + ": " + std::strerror(errno));
    return 2;
  }
  if (overlong)
    reader.overlongLine();
  else if (!line.empty())
    reader.line(line);
  summary.finishRecording();
  out(path + ": " + std::to_string(reader.lines()) + " lines, " +
      std::to_string(reader.unreadable()) + " not of a trace or a frame log");
  for (const std::string& text : summary.lines(reader.traceLines() > 0)) out(text);
  return summary.frames() > 0 ? 0 : 1;
}

int runLinkCheck(const Arguments& arguments, const Output& out, const Output& err) {
  installSignalHandlers();  // an interrupt unwinds, so the port is put back
  PortChoice port = portOf(arguments);
  LinuxClock clock;
  PollSleeper sleeper(clock);
  PollPoint pollPoint(clock, sleeper);
  auto tables = [&](int baud) { return termiosTables(clock, port, baud, arguments.folder); };
  auto holder = [&] {
    try {
      return portHolder(
          port.path.empty()
              ? termiosTables(clock, port, 1200, arguments.folder)->devicePath(port.number)
              : port.path);
    } catch (const PlatformError&) {
      return std::string();  // the port went between the open and now
    }
  };
  LinkCheck check(pollPoint, tables, port, out, holder);
  if (arguments.saveProfile) check.searchProfiles();
  // The radio the folder's profile names is asked first; a file orvex would refuse is said, and
  // the radio at 28h looked for (--save-profile then writes a good one).
  ProfileReading radio = folderProfile(arguments);
  if (!radio.profile)
    out("profile: " + std::string(kProfileFile) + ": " + radio.refusal +
        "; looking for the radio at " + addressText(radioAddress));
  const RadioProfile& expected = radio.profile ? *radio.profile : defaultProfile();
  check.expect(expected.address, expected.rate);
  int status = check.run();
  if (!arguments.saveProfile) return status;
  DiskFiles files(arguments.folder);
  return saveProfile(check.finding(), files, out, err);
}

int runReadMemories(const Arguments& arguments, const Output& out, const Output& err) {
  installSignalHandlers();  // an interrupt unwinds, so the port is put back
  // The folder's radio: its channels are the ones walked, at its address and rate.
  ProfileReading radio = folderProfile(arguments);
  if (!radio.profile) {
    err(std::string(kProfileFile) + ": " + radio.refusal + "; nothing sent");
    return 2;
  }
  const MemoryLimits limits = memoryLimitsOf(*radio.profile);
  // A channel the folder's radio does not have is refused here, with nothing sent.
  WalkBack back;
  try {
    back = walkBackOf(arguments.back, limits);
  } catch (const ArgumentError& e) {
    err(std::string(e.what()) + " (the channels of " + kProfileFile + "'s radio); nothing sent");
    return 2;
  }
  // orvex talks to the radio and keeps the record while it runs: the walk waits its turn.
  std::unique_ptr<StationLock> lock;
  try {
    lock = std::make_unique<StationLock>(arguments.folder);
  } catch (const StationBusy& busy) {
    err(std::string("the station folder is in use: ") + busy.what() + "; nothing sent");
    return 2;
  } catch (const StationLockUnavailable& e) {
    err(std::string("the station folder cannot be locked: ") + e.what() + "; nothing sent");
    return 2;
  }
  PortChoice port = portOf(arguments);
  LinuxClock clock;
  PollSleeper sleeper(clock);
  PollPoint pollPoint(clock, sleeper);
  auto tables = [&](int baud) { return termiosTables(clock, port, baud, arguments.folder); };
  LinkCheck walk(pollPoint, tables, port, err);
  walk.expect(radio.profile->address, radio.profile->rate);
  std::vector<ChannelRead> reads = walk.readMemories(limits, back, err);
  if (reads.empty()) return 2;
  int silent = 0;
  for (const ChannelRead& read : reads) {
    out(channelReadLine(read));
    silent += !read.answered();
  }
  err("the radio is left on " + back.text());

  DiskFiles files(arguments.folder);
  MemoryRecord record;
  try {
    MemoryRecordRead known = parseMemoryRecord(files.readFile(kMemoryRecordFile), limits);
    if (!known.problem.empty()) {
      files.keepCopy(kMemoryRecordFile, kMemoryRecordCopy);
      err(std::string(kMemoryRecordFile) + ": " + known.problem + "; kept as " + kMemoryRecordCopy);
    }
    record = known.record;
  } catch (const PlatformError& e) {
    if (e.number() != errnum::FileNotFound) {
      err(std::string(kMemoryRecordFile) + ": " + std::string(e.text()) + "; not refreshed");
      return 1;
    }
  }
  try {
    files.replaceFile(kMemoryRecordFile, memoryRecordBytes(refreshedRecord(
                                             record, reads, memoryTimeText(clock.localTime()))));
  } catch (const PlatformError& e) {
    err(std::string(kMemoryRecordFile) + ": " + std::string(e.text()) + "; not refreshed");
    return 1;
  }
  return silent > 0 ? 1 : 0;
}

}  // namespace orvex::linkcheck
