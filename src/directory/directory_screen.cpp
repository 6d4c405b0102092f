#include "directory/directory_screen.h"

#include <algorithm>
#include <optional>
#include <string>

#include "directory/directory_file.h"
#include "platform/number_form.h"
#include "platform/text_helpers.h"

namespace orvex {

namespace {

constexpr std::string_view kTitle = " *** STATION DIRECTORY *** ";
constexpr std::string_view kPrompt =
    "SELECTION, (E)DIT, (L)OAD A MEMORY, (B)LOCK LOAD MEMORIES, (S)CAN OR (Q)UIT";
constexpr std::string_view kModePrompt = "MODE  (L)SB (U)SB (A)M  (C)W (R)TTY (F)M  ";
constexpr std::string_view kCopyKept =
    "THE OLD ORVEX.DIR IS KEPT AS ORVEX.DIR.bak: IT HELD WHAT WAS NOT READ";
constexpr double kNoteTime = 3;
constexpr int kNameLength = 30;
constexpr int kScanNameLength = 17;
constexpr double kFrameGap = 0.2;
// The dwell for a scan delay of 0 or less, which only a hand-edited settings file can hold.
constexpr double kShortestDwell = 0.5;

// A text from the file as one screen line of at most `room` cells: control characters, which the
// console would act on, show as blanks.
std::string shown(std::string_view text, int room) {
  return blankedControls(std::string(text.substr(0, static_cast<std::size_t>(std::max(room, 0)))));
}

}  // namespace

void DirectoryScreen::run() {
  services_.routine([&] {
    Console& console = services_.console;
    {
      FlagRaised open(services_.flags.directoryOpen);
      console.setFullWindow();
      setBodyColours();
      pageFirst_ = 1;
      drawPage();
      while (prompt()) {
      }
      console.clearWindow();
      if (directory_.changed && saveDirectory(services_, directory_)) {
        clearPromptRow();
        printOnPromptRow(1, kCopyKept);
        civ_.waitSeconds(kNoteTime);
      }
    }
    quit();
  });
}

void DirectoryScreen::quit() {
  Console& console = services_.console;
  console.setColors(7, 0, 0);
  console.clearWindow();
  civ_.requestStatus();
  services_.showMainScreen();
}

void DirectoryScreen::setBodyColours() {
  if (services_.settings.colour())
    services_.console.setColors(7, 1, 1);
  else
    services_.console.setColors(7, 0, 0);
}

void DirectoryScreen::drawPage() {
  Console& console = services_.console;
  // The page after the one that ends at entry 480 is the first one again.
  if (pageFirst_ >= kListedEntries) pageFirst_ = 1;
  setBodyColours();
  console.clearWindow();
  if (services_.settings.colour())
    console.setColors(4, 3);
  else
    console.setColors(0, 7);
  console.locate(1, 25);
  console.printLine(kTitle);
  console.printLine();
  setBodyColours();
  // Each item is cut to its column, so every list row is one screen line and the page ends with
  // the cursor on row 23.
  auto item = [&](int n, int lastColumn) {
    std::string number = numberForm(static_cast<float>(n));
    console.print(number);
    int room = lastColumn - console.column() + 1;
    console.print(shown(directory_.entry(n).name, room));
  };
  for (int n = pageFirst_; console.row() < 23; ++n) {
    item(n, 39);
    console.tabTo(40);
    item(n + kPageEntries / 2, 80);
    console.printLine();
  }
}

void DirectoryScreen::clearPromptRow() {
  services_.console.locate(25, 1);
  services_.console.print(std::string(kColumns, ' '));
}

void DirectoryScreen::printOnPromptRow(int column, std::string_view text) {
  services_.console.locate(25, column);
  services_.console.print(shown(text, kColumns - column + 1));
}

std::string DirectoryScreen::askText(std::string_view prompt) {
  clearPromptRow();
  services_.console.locate(25, 1);
  return services_.console.inputText(prompt,
                                     {.questionMark = true, .lineEnd = false, .oneRow = true});
}

std::optional<double> DirectoryScreen::askNumberOrLeave(std::string_view prompt) {
  clearPromptRow();
  services_.console.locate(25, 1);
  Console& console = services_.console;
  double v = console.inputNumber(
      prompt, {.questionMark = true, .lineEnd = false, .oneRow = true, .escapeLeaves = true});
  if (console.inputLeft()) return std::nullopt;
  return v;
}

std::optional<std::string> DirectoryScreen::askTextOrLeave(std::string_view prompt) {
  clearPromptRow();
  services_.console.locate(25, 1);
  Console& console = services_.console;
  std::string text = console.inputText(
      prompt, {.questionMark = true, .lineEnd = false, .oneRow = true, .escapeLeaves = true});
  if (console.inputLeft()) return std::nullopt;
  return text;
}

bool DirectoryScreen::prompt() {
  std::string reply = upperCase(askText(kPrompt));
  services_.keyBeep();
  double value = valueOfText(reply);
  if (!reply.empty() && value > 0 && value < kListedEntries + 1) {
    tuneToEntry(value, true);
  } else if (reply == "E") {
    editEntry();
  } else if (reply == "L") {
    loadSingleMemory();
  } else if (reply == "B") {
    loadMemoryBlock();
  } else if (reply == "S") {
    scanDirectory();
  } else if (reply == "Q") {
    return false;
  } else {
    pageFirst_ += kPageEntries;
    drawPage();
  }
  return true;
}

bool DirectoryScreen::radioHas(const std::string& frequency) const {
  return services_.profile.textValueInRange(valueOfText(frequency));
}

std::optional<ModeCode> DirectoryScreen::modeToSend(const std::string& mode) const {
  std::optional<ModeCode> code = modeCodeOfName(mode);
  if (code == ModeCode::Rtty && !services_.profile.rtty) return std::nullopt;
  return code;
}

void DirectoryScreen::tuneToEntry(double v, bool fromPrompt) {
  services_.routine([&] {
    if (fromPrompt && v > directory_.count) return;
    const DirectoryEntry entry = directory_.entry(nearestWhole(v));
    // An empty frequency, or one no radio has (a hand-edited file), sends nothing at all.
    if (!radioHas(entry.frequency)) return;
    RadioStatus& status = services_.status;
    civ_.setFrequency(entry.frequency);
    if (status.statusCheckingDisabled) status.showTypedFrequency(entry.frequency);
    civ_.waitSeconds(kFrameGap);
    std::optional<ModeCode> code = modeToSend(entry.mode);
    if (status.statusCheckingDisabled) status.showModeName(entry.mode);
    // A mode that is none of the six names has no code: no frame rather than a guessed one.
    if (code) civ_.setMode(*code);
  });
}

void DirectoryScreen::editEntry() {
  services_.routine([&] {
    // ESC at any question leaves the editor with the table as it was, and nothing to save.
    const bool changedBefore = directory_.changed;
    directory_.changed = true;
    auto leave = [&] { directory_.changed = changedBefore; };
    // A text the file cannot carry is refused too, so the next save never writes a line that
    // reads back as other fields.
    int n = 0;
    for (;;) {
      std::optional<double> v = askNumberOrLeave("DIRECTORY #");
      if (!v) return leave();
      // v above 0.5 is what rounds to 1 or more.
      if (*v <= kLastEditableEntry && *v > 0.5) {
        n = nearestWhole(*v);
        break;
      }
      services_.errorTone();
    }
    DirectoryEntry entry;
    for (;;) {
      std::optional<std::string> name = askTextOrLeave("NAME OF ENTRY");
      if (!name) return leave();
      entry.name = name->substr(0, kNameLength);
      if (!entry.name.empty() && fileCarries(entry.name)) break;
      services_.errorTone();
    }
    for (;;) {
      std::optional<std::string> frequency = askTextOrLeave("FREQUENCY (KHz)");
      if (!frequency) return leave();
      entry.frequency = *frequency;
      // A comma or a leading blank (possible in a quoted reply) is a slip, such as a decimal
      // comma, rather than a frequency.
      if (radioHas(entry.frequency) && fileCarries(entry.frequency) &&
          entry.frequency.find(',') == std::string::npos && entry.frequency.front() != ' ')
        break;
      services_.errorTone();
    }
    for (;;) {
      clearPromptRow();
      services_.console.locate(25, 1);
      services_.console.print(kModePrompt);
      std::string key = upperCase(services_.waitForKey());
      if (key == std::string(1, kEscape)) return leave();
      std::optional<ModeCode> code =
          key.size() == 1 ? modeCodeOfLetter(key[0]) : std::optional<ModeCode>{};
      if (code) {
        entry.mode = std::string(modeNameOf(*code));
        break;
      }
      services_.errorTone();
    }
    directory_.slot(n) = std::move(entry);
    directory_.count = std::max(directory_.count, n);
    drawPage();
  });
}

void DirectoryScreen::writeEntryToMemory(int n, int channel, MemoryWrite how) {
  services_.routine([&] {
    const DirectoryEntry entry = directory_.entry(n);
    const long abandoned = services_.abandonedRoutines();
    civ_.selectMemory(channel);
    civ_.waitSeconds(kFrameGap);
    civ_.setFrequency(entry.frequency);
    civ_.waitSeconds(kFrameGap);
    std::optional<ModeCode> code = modeToSend(entry.mode);
    if (code) civ_.setMode(*code);
    civ_.waitSeconds(kFrameGap);
    civ_.sendFrame(civ::VfoToMemory);
    // The record learns what the frames carried, once all of them went out.
    std::optional<std::array<std::uint8_t, 4>> sent = encodeFrequency(entry.frequency);
    if (sent && services_.abandonedRoutines() == abandoned)
      services_.memories.note(channel, frequencyHzOf(*sent), code, entry.name, how);
  });
}

void DirectoryScreen::showMemoryNote() {
  std::string note = services_.memories.takeNote();
  if (note.empty()) return;
  clearPromptRow();
  printOnPromptRow(1, note);
  civ_.waitSeconds(kNoteTime);
}

void DirectoryScreen::loadSingleMemory() {
  services_.routine([&] {
    // ESC at either question leaves with nothing sent.
    for (;;) {
      std::optional<double> entry = askNumberOrLeave("ENTER DIRECTORY SELECTION #");
      if (!entry) return;
      std::optional<double> memory = askNumberOrLeave("MEMORY TO LOAD");
      if (!memory) return;
      double v = *entry;
      double c = *memory;
      // An entry without a frequency the radio has would write the VFO's frequency into the
      // channel: refused as well.
      if (v >= 1 && v <= kListedEntries && services_.profile.hasChannel(c) &&
          radioHas(directory_.entry(nearestWhole(v)).frequency)) {
        writeEntryToMemory(nearestWhole(v), nearestWhole(c), MemoryWrite::Load);
        showMemoryNote();
        return;
      }
      services_.errorTone();
    }
  });
}

void DirectoryScreen::loadMemoryBlock() {
  services_.routine([&] {
    // ESC at any of the three questions leaves with nothing sent; once the run has begun, ESC
    // halts it before the next entry.
    double s = 0;
    for (;;) {
      std::optional<double> begin = askNumberOrLeave("BEGINNING SELECTION # TO LOAD");
      if (!begin) return;
      s = *begin;
      if (s >= 1 && s <= kListedEntries) break;
      services_.errorTone();
    }
    const RadioProfile& radio = services_.profile;
    const int channels = radio.lastChannel - radio.firstChannel + 1;
    int first = nearestWhole(s);
    double e = 0;
    int last = 0;
    for (;;) {
      std::optional<double> end = askNumberOrLeave("ENDING SELECTION # TO LOAD");
      if (!end) return;
      e = *end;
      // A run of more entries than the radio has channels fits none: the ending is asked again.
      if (e >= 1 && e <= kListedEntries && e >= s && nearestWhole(e) - first < channels) {
        last = nearestWhole(e);
        break;
      }
      services_.errorTone();
    }
    int channel = 0;
    for (;;) {
      std::optional<double> start = askNumberOrLeave("MEMORY # TO BEGIN LOADING");
      if (!start) return;
      double m = *start;
      // Both as typed and as whole channels the last one must not pass the radio's last, and
      // none is below its first.
      if (m >= radio.firstChannel && e - s + m <= radio.lastChannel &&
          last - first + nearestWhole(m) <= radio.lastChannel) {
        channel = nearestWhole(m);
        break;
      }
      services_.errorTone();
    }
    for (int k = first; k <= last; ++k) {
      std::string key = services_.console.inkey();
      // An entry without a frequency the radio has is passed over; its channel stays as it was,
      // and the progress line, which names only channels written, stays as it is.
      const bool written = radioHas(directory_.entry(k).frequency);
      if (written) {
        clearPromptRow();
        services_.console.locate(25, 1);
        services_.console.print("LOADING MEMORY # ");
        services_.console.printNumber(channel);
        services_.console.print(" (<ESC> TO HALT)");
      }
      if (key == std::string(1, kEscape)) {
        services_.keyBeep();
        break;
      }
      if (written) writeEntryToMemory(k, channel, MemoryWrite::Bulk);
      ++channel;
    }
    civ_.selectMemory(radio.firstChannel);
    showMemoryNote();
  });
}

void DirectoryScreen::scanDirectory() {
  services_.routine([&] {
    if (directory_.count < 1) {
      // Nothing to visit, so no step would ever look at the keyboard.
      clearPromptRow();
      printOnPromptRow(1, "THE DIRECTORY IS EMPTY: NOTHING TO SCAN");
      civ_.waitSeconds(2);
      return;
    }
    for (;;) {
      int end = directory_.count;
      for (int j = 1; j <= end; ++j) {
        tuneToEntry(j, false);
        const DirectoryEntry& entry = directory_.entry(j);
        clearPromptRow();
        printOnPromptRow(
            1, numberForm(static_cast<float>(j)) + "-> " + entry.name.substr(0, kScanNameLength));
        printOnPromptRow(28, " - " + entry.frequency + " KHz ");
        printOnPromptRow(44, "- " + entry.mode);
        printOnPromptRow(53, "[SPACE]-START/STOP;  X-EXIT");
        if (!dwell()) return;
      }
    }
  });
}

bool DirectoryScreen::dwell() {
  float delay = services_.settings.scanDelay;
  double end = services_.clock.now() + (delay > 0 ? delay : kShortestDwell);
  // The time paused counts towards the dwell: after a long pause the scan moves on at once. The
  // keyboard is looked at once at least, however short the delay, so X always ends the scan.
  do {
    std::string key = upperCase(services_.console.inkey());
    if (key == " ") {
      if (!pauseScan()) return false;
    } else if (key == "X") {
      services_.keyBeep();
      return false;
    } else if (key.empty()) {
      services_.pollPoint.wait(end, WaitFor::Key);
    }
  } while (services_.clock.now() < end);
  return true;
}

bool DirectoryScreen::pauseScan() {
  services_.keyBeep();
  std::string key = upperCase(services_.pauseForKey());
  services_.keyBeep();
  if (key != "X") return true;
  services_.keyBeep();
  return false;
}

}  // namespace orvex
