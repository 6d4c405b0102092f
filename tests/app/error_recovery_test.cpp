// Failures after start-up step 9: the operator is prompted in the current window and the failed
// step runs again; a device I/O error gives way to a fresh status request.

#include <gtest/gtest.h>

#include "support/scenario.h"

namespace orvex::testing {
namespace {

const std::string k14250_5 = std::string("\x00\x05\x25\x14", 4);
using Op = MemoryFiles::Op;

int errorTones(const Scenario& s) {
  int n = 0;
  for (const RecordedTone& t : s.tones.tones)
    n += t.hertz == 50 && std::abs(t.seconds - 5 / 18.2) < 1e-9;
  return n;
}

TEST(ErrorRecovery, MissingScreenImagePromptsAtTheTopAndLooksForTheSameFileAgain) {
  Scenario s;
  s.files.inject("SC2CLUM.SCR", Op::Read, errnum::FileNotFound, 2);
  s.keys.type("OTHER.SCR\r");  // what is typed is not used
  s.run();
  // The second failure prompts again, now naming the file and the way out.
  EXPECT_EQ(s.files.attempts("SC2CLUM.SCR", Op::Read), 2);
  EXPECT_EQ(s.text(1, 1, 45), "SC2CLUM.SCR: File not found - type QUIT to le");
  EXPECT_EQ(s.text(2, 1, 32), "File not found. New file name:? ");
  s.keys.type("\r");
  s.keys.type("x");
  s.run();
  EXPECT_EQ(s.files.attempts("SC2CLUM.SCR", Op::Read), 3);
  EXPECT_EQ(s.text(1, 1, 11), "COLOUR MAIN") << "the run went on once the file was there";
  EXPECT_EQ(errorTones(s), 2);
}

TEST(ErrorRecovery, FirstPromptStandsAtRowOneColumnOne) {
  Scenario s;
  s.files.inject("SC1CLUM.SCR", Op::Read, errnum::FileNotFound);
  s.run();
  EXPECT_EQ(s.text(1, 1, 32), "File not found. New file name:? ");
  EXPECT_EQ(s.console.row(), 1);
  EXPECT_EQ(s.console.column(), 33);
}

TEST(ErrorRecovery, PromptTextsByErrorNumber) {
  struct Case {
    int number;
    const char* firstLine;
    const char* secondLine;
  } cases[] = {
      {errnum::DeviceTimeout, "Device not ready. Fix and press ENTER", ""},
      {errnum::DiskMediaError, "Bad Disk. Replace and press ENTER", ""},
      {errnum::DiskFull, "Disk full. Replace and press ENTER", ""},
      {errnum::TooManyFiles, "Disk full. Replace and press ENTER", ""},
      {errnum::BadFileName, "Bad file name. New file name? ", ""},
      {errnum::PermissionDenied, "Disk write protected. Change and press ENTER", ""},
      {errnum::DiskNotReady, "Disk not ready. Fix and press ENTER", ""},
      {errnum::DeviceUnavailable, "ERROR #  68 ", "HIT ENTER TO RESUME? "},
  };
  for (const Case& c : cases) {
    Scenario s;
    s.files.inject("SC1CLUM.SCR", Op::Read, c.number, 1);
    s.run();
    std::string first = c.firstLine;
    std::string second = c.secondLine;
    EXPECT_EQ(s.text(1, 1, static_cast<int>(first.size()) + 2), first + "  ") << c.number;
    EXPECT_EQ(s.text(2, 1, static_cast<int>(second.size())), second) << c.number;
    EXPECT_EQ(errorTones(s), 1) << c.number;
  }
}

TEST(ErrorRecovery, WriteProtectedSaveSucceedsOnceLifted) {
  Scenario s;
  s.keys.type("x");
  s.run();
  s.files.inject("ORVEX.PIF", Op::Write, errnum::PermissionDenied, 1);
  s.program.settings.scanDelay = 0.5f;
  s.keys.type("\r");
  s.program.writeSettings();
  EXPECT_EQ(s.text(19, 1, 46), "Disk write protected. Change and press ENTER  ");
  EXPECT_EQ(s.files.content("ORVEX.PIF"), std::string(" 1 , 2 , 1 , 1 , .5 \r\n"));
  EXPECT_EQ(errorTones(s), 1);
}

TEST(ErrorRecovery, ErrorToneSoundsWhateverTheKeyBeepSetting) {
  Scenario s;
  s.files.put("ORVEX.PIF", settingsLine(1, 2, 1, 0, 2));
  s.files.inject("SC1CLUM.SCR", Op::Read, errnum::DiskNotReady, 1);
  s.run();
  EXPECT_EQ(errorTones(s), 1);
}

TEST(ErrorRecovery, OverflowOnTheMainScreenShowsTheNumberedPrompt) {
  Scenario s;
  s.com1().setEcho(false);
  s.keys.type("x");
  s.run();  // nothing answered: the mode handler stays armed
  s.com1().burst(std::string(5000, 'A'), s.clock.now() + 1);
  s.run();
  EXPECT_EQ(s.text(19, 1, 12), "ERROR #  69 ");
  EXPECT_EQ(s.text(20, 1, 21), "HIT ENTER TO RESUME? ");
}

TEST(ErrorRecovery, AReplyWithACommaIsRefusedByTheLineInput) {
  Scenario s;
  s.files.inject("SC1CLUM.SCR", Op::Read, errnum::DiskNotReady, 1);
  s.keys.type("A,B\r");
  s.run();
  EXPECT_EQ(s.text(2, 1, 15), "Redo from start");
  EXPECT_EQ(s.text(3, 1, 35), "Disk not ready. Fix and press ENTER");
}

TEST(ErrorRecovery, DeviceErrorInAReplyStartsTheRequestAgain) {
  Scenario s;
  ReplyingRadio radio(k14250_5, 1);
  s.com1().setPeer(&radio);
  s.keys.type("x");
  s.run();
  int opens = s.com1().opens();
  // A byte with a framing error arrives ahead of the reply to the request that follows the
  // frequency frame (the request reopens the port once that frame is out, after 10/120 s).
  s.com1().setEcho(false);
  s.com1().transmitFaulty(0x55, s.clock.now() + 0.1);
  bool callerWentOn = false;
  s.program.civ.routine([&] {
    s.program.civ.setFrequency("7000");
    callerWentOn = true;
  });
  EXPECT_EQ(s.com1().opens(), opens + 2) << "the request ran again from its first step";
  EXPECT_TRUE(callerWentOn) << "the handler was abandoned, not the command that asked";
  EXPECT_EQ(s.program.status.frequencyText, " 14250.5 KHz");
  EXPECT_EQ(s.program.status.modeText, "USB ");
}

TEST(ErrorRecovery, DeviceErrorInACommandAbandonsItForARequest) {
  Scenario s;
  ReplyingRadio radio(k14250_5, 1);
  s.com1().setPeer(&radio);
  s.keys.type("x");
  s.run();
  s.com1().unplug(s.clock.now());  // the next write meets a vanished line
  bool commandWentOn = false;
  s.program.civ.routine([&] {
    s.program.civ.sendFrame(0x07);
    commandWentOn = true;
  });
  EXPECT_FALSE(commandWentOn);
  EXPECT_EQ(s.program.status.frequencyText, " 14250.5 KHz")
      << "a fresh request on the reopened port";
  EXPECT_EQ(errorTones(s), 1);
}

TEST(ErrorRecovery, DeviceErrorInTheMainLoopReturnsThereAfterTheRequest) {
  Scenario s;
  ReplyingRadio radio(k14250_5, 1);
  s.com1().setPeer(&radio);
  s.com1().setEcho(false);
  radio.silent = true;
  s.keys.type("x");
  s.run();  // the mode handler stays armed
  radio.silent = false;
  s.com1().transmitFaulty(0x55, s.clock.now() + 1);
  s.keys.type("E", s.clock.now() + 5);
  s.keys.type("Y");
  EXPECT_EQ(s.run(), 0) << "after the request the main loop went on and took E Y";
  EXPECT_EQ(s.program.status.frequencyText, " 14250.5 KHz");
}

TEST(ErrorRecovery, APortGoneForGoodLetsTheOperatorLeave) {
  Scenario s;
  s.keys.type("x");
  s.run();
  s.com1().unplug(s.clock.now() + 1);
  s.com1().setPresent(false);  // the device node is gone as well
  s.keys.type("R", s.clock.now() + 2);
  s.run();
  EXPECT_EQ(s.text(19, 1, 12), "ERROR #  68 ");
  EXPECT_EQ(s.text(20, 1, 21), "HIT ENTER TO RESUME? ");
  long sleeps = s.sleeper.sleeps();
  s.keys.type("\r");
  s.run();
  EXPECT_EQ(s.text(19, 1, 25), "COM1: Device unavailable ");
  EXPECT_LT(s.sleeper.sleeps() - sleeps, 100) << "no spinning while the operator reads";
  s.keys.type("quit\r");
  std::optional<int> result = s.run();
  ASSERT_TRUE(result);
  EXPECT_NE(*result, 0);
}

TEST(ErrorRecovery, DeviceErrorThatKeepsComingBackAsksTheOperator) {
  Scenario s;
  s.keys.type("x");
  s.run();
  // Every byte that comes back is faulty: each try of the request meets 57 again.
  FunctionPeer peer([](std::uint8_t, double t, MemoryLine& l) { l.transmitFaulty(0x00, t); });
  s.com1().setPeer(&peer);
  s.com1().setEcho(false);
  s.keys.type("R");
  s.run();
  EXPECT_EQ(s.text(19, 1, 24), "COM1: Device I/O error -");
  EXPECT_EQ(s.text(20, 1, 12), "ERROR #  57 ");
  s.keys.type("QUIT\r");
  std::optional<int> result = s.run();
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, 1);
}

}  // namespace
}  // namespace orvex::testing

namespace orvex::testing {
namespace {

TEST(ErrorRecovery, DeviceErrorInAStartUpStepGoesOnAtTheMainScreen) {
  Scenario s;
  s.files.inject("SC2CLUM.SCR", Op::Read, errnum::DeviceIoError, 1);
  s.keys.type("x");
  s.run();
  EXPECT_EQ(s.files.attempts("SC2CLUM.SCR", Op::Read), 1) << "abandoned, not tried again";
  EXPECT_EQ(s.com1().sentFrames().size(), 2u) << "the status request ran in its place";
  EXPECT_EQ(s.console.windowTop(), 19) << "the main screen's window";
  s.keys.type("ey");
  EXPECT_EQ(s.run(), 0) << "the main loop runs";
}

}  // namespace
}  // namespace orvex::testing

namespace orvex::testing {
namespace {

TEST(ErrorRecovery, TheRepeatNoticeKeepsThePortNameOfALongSubject) {
  Scenario s;
  s.keys.type("x");
  s.run();
  s.keys.type("\r\r");
  PlatformError gone(errnum::DeviceUnavailable,
                     "COM1 (/dev/serial/by-id/usb-FTDI_FT232R_A1B2C3-if00-port0 is not there)");
  EXPECT_THROW(s.program.recovery.attempt([&]() -> int { throw gone; }), ScenarioEnd);
  std::string notice = s.row(19);
  EXPECT_EQ(notice.substr(0, 6), "COM1 (");
  EXPECT_NE(notice.find("...: Device unavailable - type QUIT to leave the program"),
            std::string::npos)
      << notice;
}

}  // namespace
}  // namespace orvex::testing
