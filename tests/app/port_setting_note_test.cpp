// The line that follows the report when the controller port the settings name is not there at
// the first start.

#include "app/port_setting_note.h"

#include <gtest/gtest.h>

#include "support/scenario.h"

namespace orvex::testing {
namespace {

TEST(PortSettingNote, NamesTheSettingAndTheWayOut) {
  for (int port : {1, 2}) {
    SCOPED_TRACE(port);
    Scenario s;
    s.files.put("ORVEX.PIF", settingsLine(static_cast<float>(port), 1, 1, 1, 2));
    s.ports.line(port).setPresent(false);
    try {
      s.run();
      ADD_FAILURE() << "the run went on without its controller port";
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.number(), errnum::DeviceUnavailable);
      const std::string com = "COM" + std::to_string(port);
      EXPECT_EQ(
          portSettingNote(e, s.program.services.recovery.installed(), s.program.services.settings),
          "ORVEX.PIF names " + com + " as the controller port: link ./" + com +
              " to the radio's serial device, or change the first number of ORVEX.PIF");
    }
  }
}

// A port that is there but this user may not open: linking ./COM1 would not help; the advice of
// the open does.
TEST(PortSettingNote, APortThisUserMayNotOpenGetsTheOpensAdvice) {
  const std::string advice =
      "/dev/ttyUSB0: Permission denied; sudo adduser $USER dialout, then log in again";
  Scenario s;
  s.files.put("ORVEX.PIF", settingsLine(1, 1, 1, 1, 2));
  s.ports.line(1).setPresent(false);
  s.ports.line(1).setOpenAdvice(advice);
  try {
    s.run();
    ADD_FAILURE() << "the run went on without its controller port";
  } catch (const PlatformError& e) {
    EXPECT_EQ(
        portSettingNote(e, s.program.services.recovery.installed(), s.program.services.settings),
        advice);
  }
}

TEST(PortSettingNote, OnlyForTheControllerPortBeforeTheRecovery) {
  Settings settings{2, 1, 1, 1, 2};
  struct Case {
    const char* what;
    PlatformError error;
    bool recoveryInstalled;
  } cases[] = {
      {"the recovery's prompt has told the operator",
       PlatformError(errnum::DeviceUnavailable, "COM2"), true},
      {"not the controller port", PlatformError(errnum::DeviceUnavailable, "COM1"), false},
      {"another error", PlatformError(errnum::FileNotFound, "ORVEX.PIF"), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(portSettingNote(c.error, c.recoveryInstalled, settings), "") << c.what;
}

}  // namespace
}  // namespace orvex::testing
