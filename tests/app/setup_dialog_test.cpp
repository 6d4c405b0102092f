// The setup dialog run whole: its five questions, the settings file it writes and the restart on
// the new settings.

#include <gtest/gtest.h>

#include "support/scenario.h"

namespace orvex::testing {
namespace {

// Feeds keystrokes to the whole program on simulated devices and judges the setup dialog by the
// screen, the tones, the serial ports and the settings file it leaves. Keys are queued first and
// run() works through them; it returns nullopt while the program still waits for input, and a
// later run() goes on from there. In the scripts x leaves the title screen and o opens the dialog;
// four single-key answers follow, then a scan delay ended by Enter. An accepted delay writes the
// file and restarts the program, which reads the settings back and stands at the title screen
// until another key.
const std::string k14250_5 = std::string("\x00\x05\x25\x14", 4);
using Op = MemoryFiles::Op;

// Counts the tones at the key beep's 2500 Hz; a tone of another pitch is not counted, so tests
// that must rule out any sound look at the whole tone list instead.
int beeps(const Scenario& s) {
  int n = 0;
  for (const RecordedTone& t : s.tones.tones) n += t.hertz == 2500;
  return n;
}

// The seven rows of the window the dialog works in, as text, so that two runs can be compared for
// any change there.
std::vector<std::string> windowRows(const Scenario& s) {
  std::vector<std::string> rows;
  for (int r = 19; r <= 25; ++r) rows.push_back(s.row(r));
  return rows;
}

// The settings the running program holds, not the file's; after a completed dialog they are the
// ones the restart read back.
const Settings& settingsOf(Scenario& s) { return s.program.services.settings; }

std::string blankRow() { return std::string(80, ' '); }

// Each case runs twice, once up to the question and once with the wrong keys added, and the two
// must end alike.
TEST(SetupDialog, KeysOtherThanTheAnswersChangeNothingAndMakeNoSound) {
  struct Case {
    const char* answered;  // the questions answered before
    // The escape character ends its own literal because a hex escape swallows all hex digits after
    // it: "\x1bAc3" in one piece would be a single escape. Some of these keys are valid answers to
    // another question, such as 1 and y at the monitor question.
    const char* passedOver;
    const char* question;  // row 20 while it waits
  } cases[] = {
      {"",
       "\r\x1b"
       "Ac3",
       "COM PORT FOR CONTROLLER"},
      {"1",
       "\r\x1b"
       "n0",
       "COM PORT FOR DUMB TERMINAL"},
      {"12",
       "\r\x1b"
       "1yx ",
       "(C)OLOR OR (M)ONOCHROME MONITOR ?"},
      {"12c",
       "\r\x1b"
       "2cmq",
       "KEYBOARD BEEPS (Y/N) ?"},
  };
  for (const Case& c : cases) {
    Scenario before;
    before.keys.type(std::string("xo") + c.answered);
    before.run();
    Scenario after;
    after.keys.type(std::string("xo") + c.answered + c.passedOver);
    // The arrow is queued apart from the text because it is an extended key, with no character to
    // type.
    after.keys.key(extendedKey(scan::Up));
    after.run();
    EXPECT_EQ(after.text(20, 1, std::string_view(c.question).size()), c.question) << c.question;
    EXPECT_EQ(windowRows(after), windowRows(before)) << c.question;
    // Tones of every pitch are counted here, so an error tone would be noticed as well as a key
    // beep.
    EXPECT_EQ(after.tones.tones.size(), before.tones.tones.size()) << c.question;
    EXPECT_EQ(settingsOf(after).controllerPort, settingsOf(before).controllerPort) << c.question;
  }
}

TEST(SetupDialog, QuestionsStandOnRow20OfAClearedWindow) {
  Scenario s;
  // Stops after the first answer, with the terminal port question on the screen.
  s.keys.type("xo1");
  s.run();
  EXPECT_EQ(s.row(19), blankRow());
  EXPECT_EQ(s.text(20, 1, 26), "COM PORT FOR DUMB TERMINAL");
  EXPECT_EQ(s.text(21, 1, 13), "(1) OR (2) ? ");
  EXPECT_EQ(s.console.row(), 22) << "each question line ends with a line end";
  EXPECT_EQ(s.text(1, 1, 11), "COLOUR MAIN") << "only the window is used";
  // Two answers at once: 2 for the terminal port, c for the monitor. The beep question has one
  // line, so a blank row 21 shows that the choices of the port question were cleared away.
  s.keys.type("2c");
  s.run();
  EXPECT_EQ(s.text(20, 1, 22), "KEYBOARD BEEPS (Y/N) ?");
  EXPECT_EQ(s.row(21), blankRow());
  s.keys.type("y");
  s.run();
  EXPECT_EQ(s.row(19), blankRow());
  EXPECT_EQ(s.text(20, 1, 23), "SCAN DELAY (SECONDS)?  ");
}

// Five numbers, each between two spaces, with commas between and CR LF at the end: the first file
// reads " 1 , 2 , 1 , 1 , 2 ". C is stored as 1 and M as 0, Y as 1 and N as 0, and a fraction has
// no zero before its point.
TEST(SetupDialog, TheFileIsWrittenByteForByteInEitherCase) {
  struct Case {
    const char* answers;
    const char* file;
    Settings settings;
  } cases[] = {
      {"12CY2\r",
       "20 31 20 2C 20 32 20 2C 20 31 20 2C 20 31 20 2C 20 32 20 0D 0A",
       {1, 2, 1, 1, 2}},
      {"21mn.5\r",
       "20 32 20 2C 20 31 20 2C 20 30 20 2C 20 30 20 2C 20 2E 35 20 0D 0A",
       {2, 1, 0, 0, 0.5f}},
  };
  for (const Case& c : cases) {
    Scenario s;
    s.files.put("ORVEX.PIF", settingsLine(2, 2, 0, 0, 7));  // something else to begin with
    s.keys.type(std::string("xo") + c.answers);
    s.run();
    // Compared as hex so that a wrong space or line end shows in the failure message.
    EXPECT_EQ(hex(s.files.content("ORVEX.PIF")), c.file) << c.answers;
    const Settings& got = settingsOf(s);
    EXPECT_EQ(got.controllerPort, c.settings.controllerPort) << c.answers;
    EXPECT_EQ(got.terminalPort, c.settings.terminalPort) << c.answers;
    EXPECT_EQ(got.monitorKind, c.settings.monitorKind) << c.answers;
    EXPECT_EQ(got.keyBeeps, c.settings.keyBeeps) << c.answers;
    EXPECT_EQ(got.scanDelay, c.settings.scanDelay) << c.answers;
  }
}

// The limits are 0.5 and 10, both included. Blanks inside a number are skipped, so "1 5" is 15 and
// too large, as is 1E2, which is 100; an empty answer or a word gives no number in range.
TEST(SetupDialog, ScanDelayOutOfRangeOrNoNumberIsAskedAgainWithoutATone) {
  for (const char* answer : {"0.4", "10.5", "", "word", "1 5", "-3", "1E2"}) {
    Scenario s;
    s.keys.type(std::string("xo12cy") + answer + "\r");
    s.run();
    EXPECT_EQ(s.row(19), blankRow()) << answer;
    EXPECT_EQ(s.text(20, 1, 23), "SCAN DELAY (SECONDS)?  ") << answer << ": asked afresh";
    EXPECT_EQ(s.row(21), blankRow()) << answer;
    // A refused delay adds no tone: its beep comes with an accepted answer, which would make six.
    EXPECT_EQ(s.tones.tones.size(), 5u) << answer << ": the beeps of O and four answers only";
    EXPECT_EQ(s.files.content("ORVEX.PIF"), settingsLine(1, 2, 1, 1, 2)) << answer;
  }
}

// Reading stops at the first character that cannot belong to the number, blanks are passed over
// and D marks an exponent as E does: " 2\t5e-1" is 25e-1, or 2.5. The value is kept to seven
// digits, so 9.99999999 becomes 10, which is still allowed.
TEST(SetupDialog, ScanDelayAnswersTakenAsTheirLeadingNumber) {
  struct Case {
    const char* answer;
    float value;
    const char* written;  // the last field of the file
  } cases[] = {
      {"0.5", 0.5f, " .5 \r\n"},      {"10", 10, " 10 \r\n"},
      {"5 word", 5, " 5 \r\n"},       {" 2\t5e-1", 2.5f, " 2.5 \r\n"},
      {"1D1", 10, " 10 \r\n"},        {"1.2345678", 1.234568f, " 1.234568 \r\n"},  // as read back
      {"9.99999999", 10, " 10 \r\n"},
  };
  for (const Case& c : cases) {
    Scenario s;
    s.keys.type(std::string("xo12cy") + c.answer + "\r");
    s.run();
    EXPECT_EQ(settingsOf(s).scanDelay, c.value) << c.answer;
    const std::string& file = s.files.content("ORVEX.PIF");
    std::string_view tail(c.written);
    // std::min keeps the start position at 0 when the file is shorter than the expected tail; the
    // unsigned subtraction would otherwise wrap and substr would throw.
    EXPECT_EQ(file.substr(file.size() - std::min(file.size(), tail.size())), tail) << c.answer;
    EXPECT_EQ(s.text(1, 1, 12), "COLOUR TITLE") << c.answer;
  }
}

// A comma makes two fields where one is asked for, so the input itself rejects the line before its
// value is looked at. Unlike an out-of-range delay this does not clear the window: the old line
// stays and the question comes again two rows down.
TEST(SetupDialog, ACommaInTheScanDelayIsRedoFromStart) {
  Scenario s;
  s.keys.type("xo12cy1,5\r");
  s.run();
  EXPECT_EQ(s.text(20, 1, 26), "SCAN DELAY (SECONDS)? 1,5 ");
  EXPECT_EQ(s.text(21, 1, 16), "Redo from start ");
  EXPECT_EQ(s.text(22, 1, 23), "SCAN DELAY (SECONDS)?  ");
  s.keys.type("3\r");
  s.run();
  EXPECT_EQ(settingsOf(s).scanDelay, 3);
}

// The beep answer takes effect after its own key has been handled, so Y or N still sounds by the
// setting in the file, and the delay is the first answer to follow the new one.
TEST(SetupDialog, TheKeyBeepAnswerBeepsByTheOldSettingAndTheScanDelayByTheNew) {
  struct Case {
    float beepsBefore;
    const char* answers;
    int beeps;
  } cases[] = {
      {1, "12cn5\r", 5},  // O, 1, 2, c and N beep; the scan delay does not
      {0, "12cy5\r", 1},  // only the scan delay beeps
      {1, "12cy5\r", 6},
      {0, "12cn5\r", 0},
  };
  for (const Case& c : cases) {
    Scenario s;
    s.files.put("ORVEX.PIF", settingsLine(1, 2, 1, c.beepsBefore, 2));
    s.keys.type(std::string("xo") + c.answers);
    s.run();
    EXPECT_EQ(beeps(s), c.beeps) << c.beepsBefore << " " << c.answers;
  }
}

// Splits the run just before the delay, to show which answer the single beep belongs to.
TEST(SetupDialog, WithBeepsOffTheLastAnswersBeepIsTheScanDelays) {
  Scenario s;
  s.files.put("ORVEX.PIF", settingsLine(1, 2, 1, 0, 2));
  s.keys.type("xo12cy");
  s.run();
  EXPECT_TRUE(s.tones.tones.empty()) << "Y itself follows the old setting";
  s.keys.type("5\r");
  s.run();
  EXPECT_EQ(beeps(s), 1);
}

TEST(SetupDialog, RestartShowsTheTitleScreenThenTheMainScreenAfterAKey) {
  Scenario s;
  // Answers with 14250.5 kHz, the digit pairs 14 25 05 00 lowest first, and mode 1, USB. The
  // constant states its length because its first byte is zero and would otherwise end the string.
  ReplyingRadio radio(k14250_5, 1);
  s.com1().setPeer(&radio);
  s.keys.type("xo12my2\r");
  EXPECT_EQ(s.run(), std::nullopt);
  EXPECT_EQ(s.text(1, 1, 10), "MONO TITLE") << "the screens of the monitor kind now set";
  EXPECT_EQ(s.console.windowTop(), 1);
  EXPECT_EQ(s.console.windowBottom(), 25);
  // The start-up before the dialog has sent its own requests, so the test counts from here; the
  // two added later ask for frequency and mode.
  int framesAtTitle = static_cast<int>(s.com1().sentFrames().size());
  s.keys.type("x");
  s.run();
  EXPECT_EQ(s.text(1, 1, 9), "MONO MAIN");
  EXPECT_EQ(s.console.windowTop(), 19);
  EXPECT_EQ(static_cast<int>(s.com1().sentFrames().size()), framesAtTitle + 2)
      << "the status request after the title screen";
  EXPECT_EQ(s.text(25, 1, 23), " VFO FREQ-> 14250.5 KHz");
  // One read at the first start and one at the restart.
  EXPECT_EQ(s.files.attempts("ORVEX.PIF", Op::Read), 2) << "the settings were read back";
}

TEST(SetupDialog, AWriteProtectedFilePromptsAndTheWriteIsTriedAgain) {
  Scenario s;
  // The last argument makes a single write fail, so the second attempt succeeds.
  s.files.inject("ORVEX.PIF", Op::Write, errnum::PermissionDenied, 1);
  s.keys.type("xo21cy2\r");
  EXPECT_EQ(s.run(), std::nullopt);
  EXPECT_EQ(s.text(19, 1, 44), "Disk write protected. Change and press ENTER");
  EXPECT_EQ(s.text(1, 1, 11), "COLOUR MAIN") << "still in the dialog's window";
  // Enter alone repeats the write with the answers already given; no question is asked again.
  s.keys.type("\r");
  s.run();
  EXPECT_EQ(s.files.attempts("ORVEX.PIF", Op::Write), 2);
  EXPECT_EQ(s.files.content("ORVEX.PIF"), settingsLine(2, 1, 1, 1, 2));
  EXPECT_EQ(s.text(1, 1, 12), "COLOUR TITLE");
}

TEST(SetupDialog, TheNewControllerPortIsInUseAfterTheRestart) {
  Scenario s;
  ReplyingRadio radio(k14250_5, 1);
  // The radio is on COM2 from the beginning, while the program starts on COM1, so its frequency
  // can reach the panel only after the port has changed.
  s.com2().setPeer(&radio);
  s.keys.type("xo21cy2\rx");
  s.run();
  EXPECT_EQ(s.serial.port(), 2);
  EXPECT_FALSE(s.com1().isOpen());
  EXPECT_EQ(hex(s.com2().sentFrames().at(0)), "FE FE 28 02 03 FD");
  EXPECT_EQ(s.text(25, 1, 23), " VFO FREQ-> 14250.5 KHz");
  EXPECT_EQ(s.text(1, 1, 11), "COLOUR MAIN") << "no error prompt on the way";
  // COM1 carried the requests of the first start; without this the check that R leaves it silent
  // would fail.
  s.com1().clearSent();
  s.keys.type("r");
  s.run();
  EXPECT_TRUE(s.com1().sent().empty());
  // Two from the restart and two from R, as this port's list was not cleared.
  EXPECT_EQ(s.com2().sentFrames().size(), 4u) << "R asks the radio on COM2";
}

TEST(SetupDialog, TheRestartKeepsTheDirectoryAndThePanelTexts) {
  Scenario s;
  s.keys.type("x");
  s.run();
  StationDirectory& directory = s.program.directory;
  // Entries count from 1, so index 3 is the last one when count is 3.
  directory.entries[3] = {"NEW ONE", "7074", "USB"};
  directory.count = 3;
  // Marks an edit that is not in the file: a restart that loaded the directory again would lose
  // both the entry and this mark.
  directory.changed = true;
  s.program.services.status.sourceText = "MEMORY ";
  s.program.services.status.selectedMemory = 7;
  // Taken after the first start has read the directory, so any further read would be the
  // restart's.
  int directoryReads = s.files.attempts("ORVEX.DIR", Op::Read);
  s.keys.type("o12cy2\rx");
  s.run();
  EXPECT_EQ(s.text(1, 1, 11), "COLOUR MAIN");
  EXPECT_EQ(s.files.attempts("ORVEX.DIR", Op::Read), directoryReads) << "not loaded again";
  EXPECT_TRUE(directory.changed);
  EXPECT_EQ(directory.count, 3);
  EXPECT_EQ(directory.entries[3], (DirectoryEntry{"NEW ONE", "7074", "USB"}));
  EXPECT_EQ(directory.entries[1].name, "EVENING NET");
  EXPECT_EQ(s.text(25, 26, 17), " SOURCE-> MEMORY ");
  EXPECT_EQ(s.text(25, 59, 21), " SELECTED MEMORY-> 7 ");
}

// By the time of the restart the recovery is installed, so a port that fails to open leads to a
// prompt instead of ending the run as it does at the first start. Enter tries the same port again.
TEST(SetupDialog, APortTheRestartCannotOpenPromptsUntilItCanBeOpened) {
  Scenario s;
  s.com2().setPresent(false);
  s.keys.type("xo21cy2\r");
  EXPECT_EQ(s.run(), std::nullopt);
  EXPECT_EQ(s.text(1, 1, 12), "ERROR #  68 ");
  EXPECT_EQ(s.text(2, 1, 21), "HIT ENTER TO RESUME? ");
  s.keys.type("\r");
  s.run();
  EXPECT_EQ(s.text(1, 1, 12), "ERROR #  68 ") << "tried again, failed again";
  // From the second failure on, row 25 names the port and the way out.
  EXPECT_NE(s.row(25).find("COM2"), std::string::npos) << s.row(25);
  EXPECT_NE(s.row(25).find("type QUIT to leave the program"), std::string::npos) << s.row(25);
  s.com2().setPresent(true);
  s.keys.type("\r");
  s.run();
  EXPECT_EQ(s.text(1, 1, 12), "COLOUR TITLE");
  EXPECT_EQ(s.serial.port(), 2);
}

TEST(SetupDialog, QuitAtTheRepeatedPortPromptEndsTheRun) {
  Scenario s;
  s.com2().setPresent(false);
  // The first Enter ends the scan delay, the second retries the port, and QUIT answers the prompt
  // of the second failure. The run then ends with 1, where leaving by E gives 0.
  s.keys.type("xo21cy2\r\rQUIT\r");
  EXPECT_EQ(s.run(), 1);
}

}  // namespace
}  // namespace orvex::testing
