// Start-up, the title and main screens, the status panel and the command loop, run whole.

#include <gtest/gtest.h>

#include "app/status_panel.h"
#include "support/errors.h"
#include "support/scenario.h"

namespace orvex::testing {
namespace {

// Runs the whole program from start-up on simulated files, ports, clock and keyboard, and checks
// what it shows, sends and sounds. Settings and directory are read and the port opened before the
// recovery is installed, so a failure there leaves run() as a PlatformError; later ones wait at a
// prompt. The title screen holds until a key, hence the x that opens most scripts, and the main
// screen then starts with two requests to the radio, for frequency and mode. When the queued keys
// are used up run() returns nullopt, and a value means the program has ended. Some panel tests set
// the status directly and draw it themselves.
const std::string k14250_5 = std::string("\x00\x05\x25\x14", 4);

// The loading message is printed before the file is opened and nothing clears it on the way out,
// so it tells where the start stopped.
TEST(StartUp, MissingDirectoryEndsTheRunWithTheLoadingMessageShown) {
  Scenario s;
  s.files.remove("ORVEX.DIR");
  try {
    s.run();
    FAIL() << "the run went on without its directory";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.number(), errnum::FileNotFound);
    EXPECT_EQ(e.subject(), "ORVEX.DIR");
  }
  EXPECT_EQ(s.text(25, 24, 31), "Loading ** STATION DIRECTORY **");
}

TEST(StartUp, FailuresBeforeRecoveryEndTheRunWithTheirNumber) {
  struct Case {
    const char* what;
    // Changes the files or the port of a scenario that would otherwise start normally; it must be
    // called before run(), which reads them.
    std::function<void(Scenario&)> arrange;
    int number;
  } cases[] = {
      {"no settings file", [](Scenario& s) { s.files.remove("ORVEX.PIF"); }, errnum::FileNotFound},
      {"four numbers only", [](Scenario& s) { s.files.put("ORVEX.PIF", " 1 , 2 , 1 , 1 \r\n"); },
       errnum::InputPastEnd},
      {"no serial port", [](Scenario& s) { s.com1().setPresent(false); },
       errnum::DeviceUnavailable},
      {"port 12: COM2 opens, its event number is refused",
       [](Scenario& s) { s.files.put("ORVEX.PIF", settingsLine(12, 1, 1, 1, 2)); },
       errnum::IllegalFunctionCall},
  };
  for (const Case& c : cases) {
    Scenario s;
    c.arrange(s);
    EXPECT_EQ(errorNumberOf([&] { s.run(); }), c.number) << c.what;
  }
}

// Looks closer at the last case above: the port is opened first and the number refused afterwards,
// so the open on COM2 has already happened when the error is raised.
TEST(StartUp, Port12OpensCom2BeforeItsEventNumberFails) {
  Scenario s;
  s.files.put("ORVEX.PIF", settingsLine(12, 1, 1, 1, 2));
  EXPECT_THROW(s.run(), PlatformError);
  EXPECT_EQ(s.com2().opens(), 1);
  EXPECT_EQ(s.com1().opens(), 0);
}

TEST(StartUp, TitleScreenWaitsForAKeyThenTheMainScreenShows) {
  Scenario s;
  EXPECT_EQ(s.run(), std::nullopt);
  EXPECT_EQ(s.text(1, 1, 12), "COLOUR TITLE");
  // Any request here would come from the start itself, before the key that leaves the title
  // screen.
  EXPECT_EQ(s.com1().sent().size(), 0u) << "no status request before the title screen is left";

  Scenario t;
  t.keys.type("x");
  t.run();
  EXPECT_EQ(t.text(1, 1, 11), "COLOUR MAIN");
  EXPECT_EQ(t.console.windowTop(), 19);
  EXPECT_EQ(t.console.windowBottom(), 25);
  EXPECT_EQ(t.com1().sentFrames().size(), 2u) << "the status request after the title screen";
}

TEST(StartUp, ControllerPort2OpensCom2) {
  Scenario s;
  s.files.put("ORVEX.PIF", settingsLine(2, 1, 1, 1, 2));
  s.keys.type("x");
  s.run();
  // At least one, as the number of times the port is opened is not what is tested; that COM1 stays
  // unopened is.
  EXPECT_GE(s.com2().opens(), 1);
  EXPECT_EQ(s.com1().opens(), 0);
  EXPECT_EQ(hex(s.com2().sentFrames().at(0)), "FE FE 28 02 03 FD");
}

TEST(StartUp, MonochromeNeverTouchesTheColourPagesAndReloadsTheMainScreen) {
  Scenario s;
  // The third number is the monitor kind: 0 and 2 give monochrome, 1 gives colour.
  s.files.put("ORVEX.PIF", settingsLine(1, 2, 0, 1, 2));
  s.keys.type("x");
  s.run();
  EXPECT_EQ(s.text(1, 1, 9), "MONO MAIN");
  EXPECT_TRUE(s.console.video().monochrome()) << "the attributes are a monochrome screen's";
  EXPECT_EQ(s.files.attempts("SC1CLUM.SCR", MemoryFiles::Op::Read), 0);
  // Six columns are enough, as the colour screens begin with the word COLOUR in the top left
  // corner.
  EXPECT_EQ(s.console.rows(1)[0].substr(0, 6), std::string(6, ' ')) << "page 1 untouched";
  EXPECT_EQ(s.console.rows(2)[0].substr(0, 6), std::string(6, ' ')) << "page 2 untouched";
  // Counted before the call because start-up has already loaded this screen; in monochrome each
  // showing of the main screen reads the file again instead of copying a page.
  int loads = s.files.attempts("SC2MLUM.SCR", MemoryFiles::Op::Read);
  s.program.services.showMainScreen();
  EXPECT_EQ(s.files.attempts("SC2MLUM.SCR", MemoryFiles::Op::Read), loads + 1);

  Scenario two;  // monitor kind 2 is monochrome too
  two.files.put("ORVEX.PIF", settingsLine(1, 2, 2, 1, 2));
  two.run();
  EXPECT_EQ(two.text(1, 1, 10), "MONO TITLE");
  EXPECT_TRUE(two.console.video().monochrome());

  // The opposite case on the default settings, so that a console that always reported monochrome
  // would fail.
  Scenario colour;
  colour.run();
  EXPECT_FALSE(colour.console.video().monochrome());
}

TEST(StatusPanel, ShowsTheRadiosFrequencyAndModeAfterStartUp) {
  Scenario s;
  ReplyingRadio radio(k14250_5, 1);
  s.com1().setPeer(&radio);
  s.keys.type("x");
  s.run();
  EXPECT_EQ(s.text(25, 1, 23), " VFO FREQ-> 14250.5 KHz");
  EXPECT_EQ(s.text(25, 45, 13), " MODE-> USB  ");
  // The items stand in reverse video, unlike the clock, which is drawn as (7, 0).
  EXPECT_EQ(s.cell(25, 1).attribute, attribute(0, 7));
  EXPECT_EQ(s.cell(25, 45).attribute, attribute(0, 7));
  EXPECT_EQ(s.text(25, 24, 2), "  ") << "nothing between the items";
}

TEST(StatusPanel, ItemsShowOnlyWhenTheirConditionHolds) {
  Scenario s;
  // The simulated line normally hands the sent bytes back, as a shared bus does; with that off and
  // no radio the requests get no reply at all and the texts stay empty.
  s.com1().setEcho(false);
  s.keys.type("x");
  s.run();  // no radio and no echo: nothing came back
  EXPECT_EQ(s.row(25), std::string(80, ' ')) << "empty texts hide whole items, labels included";
  EXPECT_EQ(s.text(19, 28, 26), std::string(26, ' '));

  // The values are set directly and the panel drawn by hand, since no command needs to run to test
  // the drawing.
  s.program.services.status.sourceText = "MEMORY ";
  s.program.services.status.selectedMemory = 26;
  s.program.services.status.statusCheckingDisabled = true;
  drawStatusPanel(s.console, s.program.services.status);
  EXPECT_EQ(s.text(25, 26, 17), " SOURCE-> MEMORY ");
  EXPECT_EQ(s.text(25, 59, 22), " SELECTED MEMORY-> 26 ");
  // The memory item is 22 characters from column 59 and so fills the row to its end. On the
  // window's last row that could scroll it, which the cursor check below rules out.
  EXPECT_EQ(s.cell(25, 80).attribute, attribute(0, 7)) << "the last space stands in column 80";
  EXPECT_EQ(s.text(19, 28, 26), " STATUS CHECKING DISABLED ");
  EXPECT_EQ(s.cell(19, 28).attribute, attribute(0, 7));
  EXPECT_EQ(s.text(19, 60, 20), "12-20-2026  12:00:00");
  EXPECT_EQ(s.cell(19, 60).attribute, attribute(7, 0));
  EXPECT_EQ(s.console.row(), 25) << "printing row 25 did not scroll the window";
}

// Texts typed by the operator or read from the directory file can be of any length; each item
// keeps to its field, so the panel never wraps onto the window's other rows.
TEST(StatusPanel, EachItemIsCutToItsField) {
  // The fields on row 25 are columns 1-25, 26-44, 45-58 and 59-80. The frequency label takes 11
  // columns and leaves 14 for the text, which is why it is cut after 7040.000000000.
  Scenario s;
  s.keys.type("x");
  s.run();
  RadioStatus& status = s.program.services.status;
  status.statusCheckingDisabled = true;
  status.frequencyText = "7040.000000000000000000000001 KHz";
  status.sourceText = "MEMORY WITH A LONG NAME";
  status.modeText = "A\aMODE NAMED AT LENGTH";
  // Takes exactly the room there is: 18 columns of label, then " 2.5"; the space that normally
  // follows the number is cut off.
  status.selectedMemory = 2.5;
  // Leaves rows 20 to 24 blank before the drawing, so that text found there must have wrapped out
  // of a field.
  s.console.clearWindow();
  drawStatusPanel(s.console, status);
  for (int r = 20; r <= 24; ++r) EXPECT_EQ(s.row(r), std::string(80, ' ')) << "row " << r;
  EXPECT_EQ(s.text(19, 60, 20), "12-20-2026  12:00:00") << "the clock stays on view";
  EXPECT_EQ(s.text(19, 28, 26), " STATUS CHECKING DISABLED ");
  EXPECT_EQ(s.text(25, 1, 25), " VFO FREQ->7040.000000000");
  EXPECT_EQ(s.text(25, 26, 19), " SOURCE-> MEMORY WI");
  EXPECT_EQ(s.text(25, 45, 14), " MODE-> A MODE");
  EXPECT_EQ(s.text(25, 59, 22), " SELECTED MEMORY-> 2.5");
  EXPECT_TRUE(s.tones.tones.empty()) << "a bell in a text is shown, not sounded";
}

TEST(StatusPanel, TheClockFollowsTheVirtualTime) {
  Scenario s;
  s.keys.type("x");
  s.keys.type("9", 65.0);  // a key that is no command, a minute later
  s.run();
  EXPECT_EQ(s.text(19, 60, 20), "12-20-2026  12:01:05");
}

TEST(StatusPanel, TheIdleClockShowsTheNextSecondFromTheHalf) {
  Scenario s;
  s.keys.type("x");
  s.keys.type("9", 70.0);  // the loop idles until then
  // Ends the run in the middle of the idle wait, before the 9 arrives, so the time on the screen
  // was drawn by the idle loop and not by a key.
  s.sleeper.endAt(65.6);
  EXPECT_EQ(s.run(), std::nullopt);
  EXPECT_EQ(s.text(19, 60, 20), "12-20-2026  12:01:06") << "12:01:05.6 rounds to 12:01:06";
}

TEST(StatusPanel, TheClockAndWaitsGoOnAcrossMidnight) {
  // Starts a tenth of a second before midnight. Seconds of the day fall back to zero during the
  // request, and a wait that ignored this would hang or end early. The 9 comes 2 seconds after the
  // start, at 1.9 seconds past midnight, which the clock rounds to 00:00:02.
  Scenario s({2026, 12, 31, 86399.9});  // the status request runs through midnight
  ReplyingRadio radio(k14250_5, 1);
  s.com1().setPeer(&radio);
  s.keys.type("x");
  s.keys.type("9", 2.0);
  s.run();
  EXPECT_EQ(s.text(19, 60, 20), "01-01-2027  00:00:02");
  EXPECT_EQ(s.text(25, 1, 23), " VFO FREQ-> 14250.5 KHz") << "the request's waits spanned midnight";
}

// Y in either case ends the run with 0. N, Enter and Escape all count as no, and the program goes
// on in its main loop.
TEST(MainLoop, ExitAsksAndOnlyYEnds) {
  struct Case {
    const char* keys;
    std::optional<int> result;
  } cases[] = {{"xey", 0},
               {"xEY", 0},
               {"xen", std::nullopt},
               {"xe\r", std::nullopt},
               {"xe\x1b", std::nullopt}};
  for (const Case& c : cases) {
    Scenario s;
    s.keys.type(c.keys);
    EXPECT_EQ(s.run(), c.result) << c.keys;
    if (c.result) {
      // Leaving gives back what the program took: the port is closed and the window is opened to
      // the full screen.
      EXPECT_FALSE(s.serial.isOpen()) << c.keys;
      EXPECT_EQ(s.console.windowTop(), 1) << "the whole screen again";
    } else {
      EXPECT_EQ(s.row(20), std::string(80, ' ')) << c.keys << ": the question was cleared";
    }
  }
}

// The cursor shows where the next character goes while the operator is asked for something, and
// nowhere else.
TEST(MainLoop, TheCursorShowsOnlyAtQuestions) {
  // The columns follow from the text before the cursor: "FREQUENCY (KHz)? 70" is 19 characters, so
  // the cursor stands in column 20. In terminal mode a and b each appear twice, once typed and
  // once echoed, which puts it in column 5.
  struct Case {
    const char* keys;
    bool shown;
    int row, column;  // where it stands when shown
  } cases[] = {
      {"", false, 0, 0},                    // the title screen
      {"x", false, 0, 0},                   // the main loop
      {"xF70", true, 20, 20},               // after "FREQUENCY (KHz)? 70"
      {"xE", true, 21, 1},                  // below "ARE YOU SURE (Y/N) ?"
      {"xT", true, 25, 78},                 // the directory prompt
      {"xTE\r1\rA\r7040\r", true, 25, 43},  // the editor's mode question
      {"xF70\r\r", false, 0, 0},            // back in the main loop
      {"xBab", true, 21, 5},                // terminal mode, after "ab" and its echo
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Scenario s;
    s.keys.type(c.keys);
    s.run();
    const CursorPlace cursor = s.console.video().cursor();
    EXPECT_EQ(cursor.shown, c.shown);
    // The place is compared only when the cursor is shown; the zeros in the hidden cases are
    // fillers.
    if (c.shown) {
      EXPECT_EQ(cursor.row, c.row);
      EXPECT_EQ(cursor.column, c.column);
    }
  }
}

TEST(MainLoop, ExitQuestionStandsOnRow20) {
  Scenario s;
  s.keys.type("xe");
  s.run();
  EXPECT_EQ(s.text(20, 1, 20), "ARE YOU SURE (Y/N) ?");
  // The x at the title screen makes no beep, so the one tone is E's.
  EXPECT_EQ(s.tones.tones.size(), 1u) << "the key beep of E";
  EXPECT_EQ(s.tones.tones.at(0).hertz, 2500);
}

TEST(MainLoop, KeysThatAreNoCommandOnlyClearTheWindow) {
  Scenario s;
  s.keys.type("x");
  s.keys.type("7");
  s.keys.key(extendedKey(scan::Up));
  // Delivered as one key with two characters. Matching on the first character alone would open the
  // exit question.
  s.keys.key("EY");  // two characters never match
  s.run();
  EXPECT_TRUE(s.tones.tones.empty()) << "no key beep for a key that is no command";
  EXPECT_EQ(s.com1().sentFrames().size(), 2u) << "only the start-up request went out";
  EXPECT_EQ(s.text(1, 1, 11), "COLOUR MAIN");
}

TEST(MainLoop, LowerCaseCommandKeysWorkAndBeepByTheSetting) {
  Scenario s;
  s.keys.type("xr");
  s.run();
  // Two from the start and two from r.
  EXPECT_EQ(s.com1().sentFrames().size(), 4u) << "r requested the status again";
  ASSERT_EQ(s.tones.tones.size(), 1u);
  EXPECT_EQ(s.tones.tones[0].hertz, 2500);
  // One tick of the PC timer, which runs at about 18.2 ticks a second.
  EXPECT_NEAR(s.tones.tones[0].seconds, 1 / 18.2, 1e-9);

  Scenario quiet;
  quiet.files.put("ORVEX.PIF", settingsLine(1, 2, 1, 0, 2));
  quiet.keys.type("xr");
  quiet.run();
  EXPECT_TRUE(quiet.tones.tones.empty());
  Scenario five;
  // The fourth number is treated as off when 0 and on when 5, so it is not compared with 1.
  five.files.put("ORVEX.PIF", settingsLine(1, 2, 1, 5, 2));
  five.keys.type("xr");
  five.run();
  EXPECT_EQ(five.tones.tones.size(), 1u) << "beeps 5 means on";
}

}  // namespace
}  // namespace orvex::testing
