// Terminal mode run whole on the virtual platform: the radio on COM1, a far end on COM2.

#include <gtest/gtest.h>

#include <functional>

#include "support/scenario.h"

namespace orvex::testing {
namespace {

const std::string k14250_5 = std::string("\x00\x05\x25\x14", 4);

std::string sentBytes(const MemoryLine& line) {
  std::string bytes;
  for (const SentByte& b : line.sent()) bytes.push_back(static_cast<char>(b.value));
  return bytes;
}

std::vector<std::string> drawnRows(const Scenario& s) {
  std::vector<std::string> rows;
  for (int r = 1; r <= 18; ++r) rows.push_back(s.row(r));
  return rows;
}

// On the main screen with the radio answering on COM1 and a quiet far end on COM2; nothing sent
// so far counts.
struct TerminalFixture : ::testing::Test {
  TerminalFixture() {
    s.com1().setPeer(&radio);
    s.com2().setEcho(false);
    s.keys.type("x");
    s.run();
    mainRows = drawnRows(s);
    s.com1().clearSent();
  }
  // Into terminal mode; the far end's bytes from now on.
  void enter() {
    s.keys.type("b");
    s.run();
  }
  double now() { return s.clock.now(); }

  Scenario s;
  ReplyingRadio radio{k14250_5, 1};
  std::vector<std::string> mainRows;
};

TEST_F(TerminalFixture, TheNoticeStandsOnRow20AndTheTerminalPortIsOpen) {
  enter();
  EXPECT_EQ(s.row(19), std::string(80, ' '));
  EXPECT_EQ(s.text(20, 1, 16), "<ESC> TO RETURN ");
  EXPECT_EQ(s.console.row(), 21);
  EXPECT_EQ(s.serial.port(), 2);
  EXPECT_FALSE(s.com1().isOpen());
  EXPECT_TRUE(s.serial.receiveIsOn(2));
  EXPECT_FALSE(s.keys.keyboardSignals) << "Ctrl+C and the like are keys while the mode runs";
}

TEST_F(TerminalFixture, KeysAreShownAndSentAsTheyAre) {
  struct Case {
    std::vector<std::string> keys;
    const char* sent;
    std::string row21;
  } cases[] = {
      {{"A", "\r"}, "41 0D", "A"},
      {{"a", "b", "c"}, "61 62 63", "abc"},
      {{extendedKey(scan::Up)}, "00 48", std::string("\0H", 2)},
      {{"\x03", "\x1a", "\x1c"}, "03 1A 1C", ""},  // the signal keys go to the far end
  };
  for (const Case& c : cases) {
    Scenario s;
    s.com2().setEcho(false);
    s.keys.type("xb");
    for (const std::string& key : c.keys) s.keys.key(key);
    s.run();
    EXPECT_EQ(hex(sentBytes(s.com2())), c.sent);
    EXPECT_EQ(s.com1().sentFrames().size(), 2u) << c.sent << ": only the start-up request";
    EXPECT_EQ(s.text(21, 1, static_cast<int>(c.row21.size())), c.row21) << c.sent;
    EXPECT_EQ(s.text(1, 1, 11), "COLOUR MAIN") << c.sent;
  }
}

TEST_F(TerminalFixture, EnterEndsTheLineOnTheScreenOnly) {
  enter();
  s.keys.type("A\r");
  s.run();
  EXPECT_EQ(s.text(21, 1, 2), "A ");
  EXPECT_EQ(s.console.row(), 22);
  EXPECT_EQ(s.console.column(), 1);
}

TEST_F(TerminalFixture, BytesFromTheFarEndAreShownAsTheyArrive) {
  enter();
  s.com2().transmit("HELLO\r\nthere", now() + 1);
  s.run();
  EXPECT_EQ(s.text(21, 1, 6), "HELLO ");
  EXPECT_EQ(s.text(22, 1, 6), "there ") << "CR LF ends one line";
  EXPECT_TRUE(sentBytes(s.com2()).empty()) << "nothing went back";
}

TEST_F(TerminalFixture, LineEndsFromTheFarEnd) {
  struct Case {
    std::vector<std::string> arrivals;  // each a read of its own, a second apart
    int lastRow;                        // where "Z" stands
  } cases[] = {
      {{"A\r\nZ"}, 22}, {{"A\r", "\nZ"}, 22}, {{"A\n\nZ"}, 23},  {{"A\r\rZ"}, 23},
      {{"A\n\rZ"}, 23}, {{"A\r\r\nZ"}, 23},   {{"A\rB\nZ"}, 23},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(hex(c.arrivals.front()));
    Scenario t;
    t.com2().setEcho(false);
    t.keys.type("xb");
    t.run();
    double at = t.clock.now();
    for (const std::string& bytes : c.arrivals) t.com2().transmit(bytes, at += 1);
    t.run();
    EXPECT_EQ(t.console.row(), c.lastRow);
    EXPECT_EQ(t.text(c.lastRow, 1, 2), "Z ");
  }
}

TEST_F(TerminalFixture, TheKeyLoopSleepsUntilAByteArrives) {
  enter();
  long sleeps = s.sleeper.sleeps();
  double start = now();
  s.com2().transmit("Z", start + 30);
  s.run();
  EXPECT_EQ(s.text(21, 1, 2), "Z ");
  EXPECT_GE(now(), start + 30);
  EXPECT_LE(s.sleeper.sleeps() - sleeps, 3) << "no polling while nothing happens";
}

TEST_F(TerminalFixture, AnEchoingFarEndShowsEveryKeyTwice) {
  s.com2().setEcho(true);
  enter();
  s.keys.type("h", now() + 1);
  s.keys.type("i", now() + 2);
  s.run();
  EXPECT_EQ(s.text(21, 1, 5), "hhii ");
  EXPECT_EQ(hex(sentBytes(s.com2())), "68 69");
}

TEST_F(TerminalFixture, LongTextScrollsTheWindowOnly) {
  enter();
  std::string text;
  for (int line = 1; line <= 30; ++line) text += "LINE " + std::to_string(1000 + line) + "\r";
  ASSERT_EQ(text.size(), 300u);
  s.com2().transmit(text, now());
  s.run();
  EXPECT_EQ(drawnRows(s), mainRows) << "rows 1 to 18 stay as the main screen drew them";
  for (int r = 19; r <= 24; ++r)
    EXPECT_EQ(s.text(r, 1, 10), "LINE " + std::to_string(1025 + r - 19) + " ") << "row " << r;
  EXPECT_EQ(s.row(25), std::string(80, ' '));
}

TEST_F(TerminalFixture, ControlCharactersKeepToTheWindow) {
  enter();
  // Home, up, left, backspace at the window's corner, form feed, then more of each.
  s.com2().transmit("\x0b\x1e\x1e\x1d\x08X\x0c\x1e\x1eY\x0b\x1dZ", now());
  s.run();
  EXPECT_EQ(drawnRows(s), mainRows);
  EXPECT_EQ(s.text(19, 1, 2), "Z ") << "home is the window's top-left";
  EXPECT_EQ(s.console.windowTop(), 19);
}

TEST_F(TerminalFixture, ARunOfBellsRingsOnceAWhileAndHoldsNothingUp) {
  for (int bells : {50, 6000}) {  // 6000 bytes would overflow the buffer behind quarter seconds
    Scenario s;
    s.com2().setEcho(false);
    s.keys.type("xb");
    s.run();
    s.tones.tones.clear();
    double start = s.clock.now();
    s.com2().transmit(std::string(bells, '\a') + "OK", start);
    double lineTime = (bells + 2) * MemoryLine::kByteTime;
    s.sleeper.endAt(start + lineTime + 0.5);
    s.run();
    EXPECT_EQ(s.text(21, 1, 3), "OK ") << bells << ": the text after the bells is shown in time";
    EXPECT_GE(s.tones.tones.size(), 1u) << bells;
    EXPECT_LE(s.tones.tones.size(), static_cast<std::size_t>(lineTime / 0.25) + 1) << bells;
    EXPECT_EQ(s.row(19), std::string(80, ' ')) << bells << ": no error prompt";
    EXPECT_EQ(s.text(20, 1, 15), "<ESC> TO RETURN") << bells;
  }
}

TEST_F(TerminalFixture, EscReturnsAtOnceWithAStatusRequest) {
  enter();
  radio.setFrequencyData(std::string("\x00\x50\x07\x07", 4));
  s.keys.type("\x1b");
  s.run();
  EXPECT_EQ(s.serial.port(), 1);
  ASSERT_EQ(s.com1().sentFrames().size(), 2u);
  EXPECT_EQ(hex(s.com1().sentFrames()[0]), "FE FE 28 02 03 FD");
  EXPECT_EQ(s.text(25, 1, 21), " VFO FREQ-> 7075 KHz ");
  EXPECT_TRUE(sentBytes(s.com2()).empty()) << "ESC is not sent";
  EXPECT_EQ(s.row(20), std::string(80, ' ')) << "the window is clear again";
  EXPECT_TRUE(s.keys.keyboardSignals);
  EXPECT_FALSE(s.com2().isOpen());
}

TEST_F(TerminalFixture, WithStatusCheckingOffEscSendsNothingAndTheRadioIsReachedAfter) {
  s.program.services.status.statusCheckingDisabled = true;
  enter();
  s.keys.type("\x1b");
  s.run();
  EXPECT_EQ(s.serial.port(), 1);
  EXPECT_TRUE(s.com1().sent().empty());
  EXPECT_FALSE(s.serial.receiveIsOn(1)) << "as start-up opens the port";
  EXPECT_EQ(s.com1().opens(), 3) << "start-up, its status request, the hand-back";
  const std::uint8_t vfoB[] = {0x01};
  s.program.civ.sendFrame(0x07, vfoB);
  EXPECT_EQ(hex(sentBytes(s.com1())), "FE FE 28 02 07 01 FD");
  EXPECT_TRUE(sentBytes(s.com2()).empty());
}

TEST_F(TerminalFixture, BytesThatCameWhileTheModeWasOffAreNeverShown) {
  s.com2().transmit("BEFORE", now());
  s.keys.type("r");  // time passes with the terminal port closed
  s.run();
  enter();
  s.keys.type("\x1b");
  s.run();
  s.com2().transmit("BETWEEN", now());
  s.keys.type("r");
  s.run();
  enter();
  EXPECT_EQ(s.console.row(), 21);
  EXPECT_EQ(s.console.column(), 1);
  EXPECT_EQ(s.row(21), std::string(80, ' '));
}

TEST_F(TerminalFixture, BothPortsTheSameUseTheRadiosLine) {
  Scenario s;
  ReplyingRadio radio(k14250_5, 1);
  s.com1().setPeer(&radio);
  s.com1().setEcho(false);
  s.files.put("ORVEX.PIF", settingsLine(1, 1, 1, 1, 2));
  s.keys.type("xb");
  s.run();
  s.com1().clearSent();
  s.keys.type("A\x1b");
  s.run();
  ASSERT_FALSE(s.com1().sent().empty());
  EXPECT_EQ(s.com1().sent()[0].value, 'A');
  EXPECT_EQ(hex(s.com1().sentFrames().back()), "FE FE 28 02 04 FD") << "the status request";
  EXPECT_EQ(s.text(25, 1, 23), " VFO FREQ-> 14250.5 KHz");
}

TEST_F(TerminalFixture, AnAbsentTerminalPortPromptsWithAWayOut) {
  s.com2().setPresent(false);
  enter();
  EXPECT_EQ(s.text(19, 1, 12), "ERROR #  68 ");
  EXPECT_EQ(s.text(20, 1, 21), "HIT ENTER TO RESUME? ");
  s.keys.type("\r");
  s.run();
  EXPECT_NE(s.row(25).find("COM2: "), std::string::npos) << s.row(25);
  EXPECT_NE(s.row(25).find("type QUIT"), std::string::npos) << s.row(25);
  s.com2().setPresent(true);
  s.keys.type("\r");
  s.run();
  EXPECT_EQ(s.row(19), std::string(80, ' ')) << "the prompt is gone";
  EXPECT_EQ(s.text(20, 1, 16), "<ESC> TO RETURN ");
  EXPECT_EQ(s.row(25), std::string(80, ' ')) << "and so is the notice";
  EXPECT_EQ(s.serial.port(), 2);
}

TEST_F(TerminalFixture, ALineFaultEndsTheModeWithAStatusRequest) {
  enter();
  s.com2().transmitFaulty('A', now());
  s.run();
  EXPECT_EQ(s.serial.port(), 1);
  EXPECT_EQ(s.com1().sentFrames().size(), 2u);
  EXPECT_TRUE(s.keys.keyboardSignals) << "the signal keys are back however the mode ends";
}

// However the mode ends, channel 1 is the radio's again: with status checking on through the
// status request, with it off reopened as start-up opens it, and the next frame reaches the radio.
TEST(TerminalHandBack, HoweverTheModeEndsTheRadioHasTheChannelBack) {
  struct Case {
    const char* what;
    bool statusOff;
    std::function<void(Scenario&)> end;
  };
  const Case cases[] = {
      {"a line fault, status checking off", true,
       [](Scenario& s) {
         s.com2().transmitFaulty('A', s.clock.now());
         s.run();
       }},
      {"the far end's device goes, then a key", true,
       [](Scenario& s) {
         s.com2().unplug(s.clock.now() + 0.1);
         s.keys.type("k", s.clock.now() + 0.2);
         s.run();
       }},
      {"the far end's device goes, status checking on", false,
       [](Scenario& s) {
         s.com2().unplug(s.clock.now() + 0.1);
         s.keys.type("k", s.clock.now() + 0.2);
         s.run();
       }},
      {"ESC at the prompt of an absent port", true,
       [](Scenario& s) {
         s.com2().setPresent(false);
         s.keys.type("b");
         s.run();
         EXPECT_EQ(s.text(19, 1, 12), "ERROR #  68 ");
         s.keys.type("\x1b");
         s.run();
       }},
      {"ESC at the second prompt of an absent port, status checking on", false,
       [](Scenario& s) {
         s.com2().setPresent(false);
         s.keys.type("b\r");
         s.run();
         EXPECT_NE(s.row(25).find("type QUIT"), std::string::npos) << s.row(25);
         s.keys.type("\x1b");
         s.run();
       }},
      // More than the receive buffer holds: error 69 at the next read, while the mode runs.
      {"ESC at the prompt of an overflow", true,
       [](Scenario& s) {
         s.com2().burst(std::string(5000, 'x'), s.clock.now() + 0.1);
         s.run();
         EXPECT_EQ(s.text(19, 1, 12), "ERROR #  69 ");
         s.keys.type("\x1b");
         s.run();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scenario s;
    ReplyingRadio radio(k14250_5, 1);
    s.com1().setPeer(&radio);
    s.com1().setEcho(false);
    s.com2().setEcho(false);
    s.keys.type("x");
    s.run();
    s.program.services.status.statusCheckingDisabled = c.statusOff;
    if (std::string(c.what).find("prompt of an absent") == std::string::npos) {
      s.keys.type("b");
      s.run();
      EXPECT_EQ(s.serial.port(), 2);
    }
    s.com1().clearSent();
    c.end(s);
    EXPECT_EQ(s.serial.port(), 1);
    EXPECT_FALSE(s.com2().isOpen());
    EXPECT_TRUE(s.keys.keyboardSignals);
    EXPECT_EQ(s.row(20), std::string(80, ' ')) << "no prompt left";
    auto firstFrame = [&] {
      std::vector<std::string> frames = s.com1().sentFrames();
      return frames.empty() ? std::string("none") : hex(frames[0]);
    };
    if (c.statusOff) {
      EXPECT_TRUE(s.com1().sent().empty());
    } else {
      EXPECT_EQ(firstFrame(), "FE FE 28 02 03 FD") << "the status request";
    }
    // The main loop has the keyboard again: V B reaches the radio.
    s.com1().clearSent();
    s.keys.type("vb");
    s.run();
    EXPECT_EQ(firstFrame(), "FE FE 28 02 07 01 FD");
    EXPECT_TRUE(sentBytes(s.com2()).find('v') == std::string::npos);
  }
}

// A terminal port typed into ORVEX.PIF by hand that no channel event has (3, 12, 0, a huge or
// negative number): the mode stops at an error prompt that ESC leaves, and the radio has channel 1
// back, whether status checking is on or off.
TEST(TerminalHandBack, AnyTerminalPortTheFileHoldsEndsAtAPromptEscLeaves) {
  for (float port : {3.0f, 12.0f, 0.0f, -1.0f, 1e30f}) {
    for (bool statusOff : {false, true}) {
      SCOPED_TRACE(std::to_string(port) + (statusOff ? ", status checking off" : ""));
      Scenario s;
      ReplyingRadio radio(k14250_5, 1);
      s.com1().setPeer(&radio);
      s.com1().setEcho(false);
      s.files.put("ORVEX.PIF", settingsLine(1, port, 1, 1, 2));
      s.keys.type("x");
      s.run();
      s.program.services.status.statusCheckingDisabled = statusOff;
      s.keys.type("b");
      s.run();
      EXPECT_EQ(s.text(19, 1, 8), "ERROR # ") << "an error prompt";
      s.keys.type("\x1b");
      s.run();
      EXPECT_EQ(s.row(19).find("ERROR"), std::string::npos) << "ESC left the prompt";
      EXPECT_EQ(s.row(20), std::string(80, ' ')) << s.row(20);
      EXPECT_EQ(s.serial.port(), 1);
      s.com1().clearSent();
      s.keys.type("vb");
      s.run();
      std::vector<std::string> frames = s.com1().sentFrames();
      EXPECT_EQ(frames.empty() ? "none" : hex(frames[0]), "FE FE 28 02 07 01 FD");
    }
  }
}

// A paste: keys are taken only while what waits to go out is under half a second of line time,
// so the far end's bytes are still shown while it goes out, and ESC after it leaves at once,
// without the rest of the paste.
TEST_F(TerminalFixture, APasteGoesOutAtTheLinesPaceAndEscLeavesAtOnce) {
  enter();
  const double start = now();
  std::string paste;
  for (int i = 0; i < 10000; ++i) paste.push_back(static_cast<char>('a' + i % 26));
  s.keys.type(paste);
  s.com2().transmit("FAR", start + 2);
  s.keys.type("\x1b", start + 3);
  s.run();
  EXPECT_EQ(s.serial.port(), 1) << "ESC left the mode";
  std::string sent = sentBytes(s.com2());
  EXPECT_EQ(sent, paste.substr(0, sent.size())) << "what went out went in order";
  // By ESC at 3 s, 3 s of the line's time and at most half a second more.
  EXPECT_GE(sent.size(), 3 * 120u - 2);
  EXPECT_LE(sent.size(), 3 * 120u + 62);
  EXPECT_LT(now(), start + 3 + 0.5 + 0.6) << "ESC waited for at most half a second of line time";
  EXPECT_EQ(s.text(25, 1, 23), " VFO FREQ-> 14250.5 KHz");
}

TEST_F(TerminalFixture, WhileAPasteGoesOutTheFarEndIsShown) {
  enter();
  const double start = now();
  s.keys.type(std::string(600, 'p'));
  s.com2().transmit("FAR", start + 1);
  s.sleeper.endAt(start + 1.2);
  s.run();
  std::string window;
  for (int r = 21; r <= 25; ++r)
    for (char c : s.row(r))
      if (c != 'p' && c != ' ') window.push_back(c);
  EXPECT_EQ(window, "FAR") << "shown between the keys as it came";
  const CursorPlace cursor = s.console.video().cursor();
  EXPECT_TRUE(cursor.shown) << "the cursor stays on view while the line is busy";
  EXPECT_EQ(cursor.row, s.console.row());
  EXPECT_LE(sentBytes(s.com2()).size(), 1.2 * 120 + 62);
  s.sleeper.endAt(kNoDeadline);
  s.run();
  EXPECT_EQ(sentBytes(s.com2()), std::string(600, 'p')) << "every key of the paste goes out";
}

}  // namespace
}  // namespace orvex::testing
