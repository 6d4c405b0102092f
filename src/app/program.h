#pragma once
// The program frame: start-up, the title and main screens, the main loop with its sixteen command
// keys, the settings file and the exit.

#include <array>
#include <functional>
#include <string_view>

#include "app/error_recovery.h"
#include "app/radio_status.h"
#include "app/settings.h"
#include "civ/civ_link.h"
#include "directory/station_directory.h"
#include "platform/platform.h"

namespace orvex {

inline constexpr std::string_view kCommandKeys = "FMSUDWLRTOEVBI#&";
inline constexpr const char* kSettingsFile = "ORVEX.PIF";

class Program {
 public:
  explicit Program(Platform& platform);

  // The whole run: start-up, then the main loop until the operator leaves. Returns the exit
  // status; a failure before the error recovery is installed throws PlatformError.
  int run();

  void startUp();
  [[noreturn]] void restartFromSettings();
  [[noreturn]] void mainLoop();
  void showMainScreen();
  void keyBeep();
  void errorTone();
  void confirmExit();

  void readSettings();
  void writeSettings();

  // The command run for a key of kCommandKeys (position 0 to 15); a command not built returns.
  void setCommand(char key, std::function<void()> command);

  Platform& platform;
  std::string exitMessage;  // for standard error when the run ends on a failure
  Settings settings;
  RadioStatus status;
  LoadingFlags flags;
  StationDirectory directory;
  ErrorRecovery recovery;
  CivLink civ;

 private:
  void restartSteps();  // start-up steps 6 to 15
  void loadScreenImage(const char* file, std::optional<int> page);
  // When the panel's clock text changes next, so the loop wakes to redraw it.
  double nextClockChange();

  std::array<std::function<void()>, kCommandKeys.size()> commands_{};
};

}  // namespace orvex
