/*
 * Joins the console, settings, profile and devices into the shared operations that the rest of the
 * program calls. Device work that may be abandoned runs inside routine(), which answers the
 * failure with requestStatus(), while the readers and the writer here let a device failure pass to
 * their caller.
 */
#include "core/services.h"

#include "core/keyboard.h"
#include "core/profile_file.h"

namespace orvex {

Services::Services(Platform& platform)
    : console(platform.console),
      clock(platform.clock),
      pollPoint(platform.pollPoint),
      recovery(platform.console, [this] { errorTone(); }),
      devices(platform, recovery),
      memories(devices, platform.clock) {}

void Services::keyBeep() {
  if (settings.beepsOn()) console.tone(2500, 1);
}

void Services::errorTone() { console.tone(50, 5); }

std::string Services::waitForKey() { return orvex::waitForKey(console); }

std::string Services::pauseForKey() { return orvex::pauseForKey(console); }

char Services::waitForKeyIn(std::string_view accepted) {
  return orvex::waitForKeyIn(console, accepted);
}

void Services::showMainScreen() {
  // A device error while the image loads must still leave the main screen's window in place.
  routine([&] {
    if (settings.colour())
      console.copyPage(2, 0);
    else
      devices.loadImage("SC2MLUM.SCR", std::nullopt);
  });
  console.setWindow(19, 25);
}

void Services::readSettings() { settings = devices.readFileAs(kSettingsFile, parseSettings); }

void Services::readProfile() {
  // When handleRefusedFile returns, the file is read afresh, so a corrected one is then accepted.
  // Until that happens profile and limits keep their earlier values, because profileOfFile throws
  // before either is assigned.
  for (;;) {
    std::optional<std::string> bytes = devices.readFileIfPresent(kProfileFile);
    try {
      profile = profileOfFile(bytes);
      memories.limits = memoryLimitsOf(profile);
      return;
    } catch (const PlatformError& refused) {
      if (!recovery.installed()) throw;
      recovery.handleRefusedFile(refused);
    }
  }
}

void Services::writeSettings() { devices.replaceFile(kSettingsFile, settingsFileBytes(settings)); }

void Services::requestStatus() {
  // Nothing is requested until setStatusRequest has supplied a function; calling an empty
  // std::function would throw.
  if (statusRequest_) statusRequest_();
}

}  // namespace orvex
