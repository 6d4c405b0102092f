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
  // The second failure prompts again in the same place, the notice with the file's name and the
  // way out on the window's last row.
  EXPECT_EQ(s.files.attempts("SC2CLUM.SCR", Op::Read), 2);
  EXPECT_EQ(s.text(1, 1, 32), "File not found. New file name:? ");
  EXPECT_EQ(s.text(25, 1, 45), "SC2CLUM.SCR: File not found - type QUIT to le");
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
  EXPECT_EQ(s.text(25, 1, 26), "SC1CLUM.SCR: File not foun");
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
  s.program.services.settings.scanDelay = 0.5f;
  s.keys.type("\r");
  s.program.services.writeSettings();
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
  s.program.services.routine([&] {
    s.program.civ.setFrequency("7000");
    callerWentOn = true;
  });
  EXPECT_EQ(s.com1().opens(), opens + 2) << "the request ran again from its first step";
  EXPECT_TRUE(callerWentOn) << "the handler was abandoned, not the command that asked";
  EXPECT_EQ(s.program.services.status.frequencyText, " 14250.5 KHz");
  EXPECT_EQ(s.program.services.status.modeText, "USB ");
}

// The routine in which the step failed is the innermost one: the frame sender. It is abandoned,
// the status request runs in its place, and its caller goes on.
TEST(ErrorRecovery, DeviceErrorInAFrameAbandonsTheSenderAndItsCallerGoesOn) {
  Scenario s;
  ReplyingRadio radio(k14250_5, 1);
  s.com1().setPeer(&radio);
  s.keys.type("x");
  s.run();
  s.com1().unplug(s.clock.now());  // the next write meets a vanished line
  s.com1().clearSent();
  bool callerWentOn = false;
  s.program.services.routine([&] {
    s.program.civ.sendFrame(0x07);
    callerWentOn = true;
  });
  EXPECT_TRUE(callerWentOn);
  EXPECT_EQ(s.program.services.status.frequencyText, " 14250.5 KHz")
      << "a fresh request on the reopened port";
  EXPECT_EQ(errorTones(s), 1);
}

TEST(ErrorRecovery, DeviceErrorInASettersFrameLetsTheSetterFinish) {
  Scenario s;
  ReplyingRadio radio(k14250_5, 1);
  s.com1().setPeer(&radio);
  s.keys.type("x");
  s.run();
  s.com1().unplug(s.clock.now());
  s.com1().clearSent();
  s.program.civ.setFrequency("7000");
  std::vector<std::string> frames;
  for (const std::string& f : s.com1().sentFrames()) frames.push_back(hex(f));
  // The frequency frame is lost with the line; the request in the sender's place, then the
  // setter's own request.
  EXPECT_EQ(frames, (std::vector<std::string>{"FE FE 28 02 03 FD", "FE FE 28 02 04 FD",
                                              "FE FE 28 02 03 FD", "FE FE 28 02 04 FD"}));
}

// A sequence that raises a loading flag and is cut short by a device error still lowers it, so
// the next setter asks for the status again.
TEST(ErrorRecovery, ALoadingSequenceCutShortLowersItsFlag) {
  Scenario s;
  ReplyingRadio radio(k14250_5, 1);
  s.com1().setPeer(&radio);
  Services& services = s.program.services;
  CivLink& civ = s.program.civ;
  s.program.setCommand('L', [&] {
    FlagRaised loading(services.flags.manualLoadActive);
    civ.setFrequency("7000");
    s.com1().unplug(s.clock.now());
    civ.waitSeconds(0.2);
    civ.setMode(ModeCode::Cw);     // its frame meets the vanished line
    throw StatusRequestInstead{};  // and a later step of the sequence fails the same way
  });
  s.keys.type("xL");
  s.run();
  EXPECT_FALSE(services.flags.manualLoadActive);
  EXPECT_FALSE(services.flags.directoryOpen);
  EXPECT_FALSE(services.flags.memoryStepActive);
  s.com1().clearSent();
  civ.setFrequency("7040");
  ASSERT_EQ(s.com1().sentFrames().size(), 3u);
  EXPECT_EQ(hex(s.com1().sentFrames()[1]), "FE FE 28 02 03 FD") << "the setter's status request";
}

TEST(ErrorRecovery, QuitAtAFirstPromptDoesNotEndTheRun) {
  Scenario s;
  s.files.inject("SC1CLUM.SCR", Op::Read, errnum::DiskNotReady, 1);
  s.keys.type("QUIT\r");
  EXPECT_EQ(s.run(), std::nullopt) << "the run goes on";
  EXPECT_EQ(s.text(1, 1, 12), "COLOUR TITLE");
}

TEST(ErrorRecovery, ABadScreenImageNamesItsFile) {
  struct Case {
    const char* what;
    std::string image;
    int number;
  } cases[] = {
      {"empty", "", errnum::InputPastEnd},
      {"length beyond a page", std::string("\xFD\x00\xB8\x00\x00\xFF\xFF", 7),
       errnum::IllegalFunctionCall},
  };
  for (const Case& c : cases) {
    Scenario s;
    s.files.put("SC1CLUM.SCR", c.image);
    s.keys.type("\r");  // past the first prompt; the second one shows the notice
    s.run();
    EXPECT_EQ(s.text(1, 1, 8), "ERROR # ") << c.what;
    std::string notice = "SC1CLUM.SCR: " + std::string(standardText(c.number));
    EXPECT_EQ(s.text(25, 1, static_cast<int>(notice.size())), notice) << c.what;
  }
}

// A device error in a start-up step, and again in the main screen shown after the status request
// that took its place: the run goes on at the main screen, it does not end.
TEST(ErrorRecovery, DeviceErrorsInStartUpAndInTheMainScreenAfterItDoNotEndTheRun) {
  Scenario s;
  s.files.put("ORVEX.PIF", settingsLine(1, 2, 0, 1, 2));
  s.files.inject("SC1MLUM.SCR", Op::Read, errnum::DeviceIoError, 1);
  s.files.inject("SC2MLUM.SCR", Op::Read, errnum::DeviceIoError, 1);
  s.keys.type("ey");
  EXPECT_EQ(s.run(), 0) << "the main loop took E Y";
  EXPECT_EQ(s.files.attempts("SC2MLUM.SCR", Op::Read), 1);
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
  EXPECT_EQ(s.program.services.status.frequencyText, " 14250.5 KHz");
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
  // The cause from the first time on; the way out only once the error has come back.
  EXPECT_EQ(s.row(25), "COM1: Device unavailable" + std::string(56, ' '));
  long sleeps = s.sleeper.sleeps();
  s.keys.type("\r");
  s.run();
  EXPECT_EQ(s.text(19, 1, 12), "ERROR #  68 ") << "the prompt stands where it did";
  EXPECT_EQ(s.text(20, 1, 21), "HIT ENTER TO RESUME? ");
  EXPECT_EQ(s.text(25, 1, 25), "COM1: Device unavailable ");
  EXPECT_LT(s.sleeper.sleeps() - sleeps, 100) << "no spinning while the operator reads";
  s.keys.type("quit\r");
  std::optional<int> result = s.run();
  ASSERT_TRUE(result);
  EXPECT_NE(*result, 0);
}

// A port this user may not open: its advice (the cause and the fix) stands on the last row, the
// cause notice above it, and the advice is the note at exit when the operator leaves.
TEST(ErrorRecovery, APortThisUserMayNotOpenShowsTheAdviceAndLeavesItAtExit) {
  const std::string advice =
      "/dev/ttyUSB0: Permission denied; sudo adduser $USER dialout, then log in again";
  Scenario s;
  s.keys.type("x");
  s.run();
  s.com1().setPresent(false);
  s.com1().setOpenAdvice(advice);
  s.keys.type("R");
  s.run();
  EXPECT_EQ(s.text(19, 1, 12), "ERROR #  68 ");
  EXPECT_EQ(s.text(20, 1, 21), "HIT ENTER TO RESUME? ");
  EXPECT_EQ(s.row(24), "COM1: Device unavailable" + std::string(56, ' '));
  EXPECT_EQ(s.row(25), advice + std::string(80 - advice.size(), ' '));
  s.keys.type("\r");
  s.run();
  EXPECT_EQ(s.text(24, 1, 57), "COM1: Device unavailable - type QUIT to leave the program");
  EXPECT_EQ(s.text(25, 1, static_cast<int>(advice.size())), advice) << "the advice comes back too";
  EXPECT_EQ(s.text(21, 1, 10), std::string(10, ' ')) << "the rows between are cleared";
  s.keys.type("quit\r");
  std::optional<int> result = s.run();
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, 1);
  EXPECT_EQ(s.program.exitMessage, "COM1: Device unavailable");
  EXPECT_EQ(s.program.exitNote, advice);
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
  EXPECT_EQ(s.text(19, 1, 12), "ERROR #  57 ");
  EXPECT_EQ(s.text(20, 1, 21), "HIT ENTER TO RESUME? ");
  EXPECT_EQ(s.text(25, 1, 24), "COM1: Device I/O error -");
  EXPECT_EQ(errorTones(s), 2) << "one tone for each of the two errors";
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
  EXPECT_THROW(s.program.services.recovery.attempt([&]() -> int { throw gone; }), ScenarioEnd);
  std::string notice = s.row(25);
  EXPECT_EQ(notice.substr(0, 6), "COM1 (");
  EXPECT_NE(notice.find("...: Device unavailable - type QUIT to leave the program"),
            std::string::npos)
      << notice;
}

}  // namespace
}  // namespace orvex::testing
