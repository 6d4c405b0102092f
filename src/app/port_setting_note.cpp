#include "app/port_setting_note.h"

namespace orvex {

std::string portSettingNote(const PlatformError& error, bool recoveryInstalled,
                            const Settings& settings) {
  if (recoveryInstalled || error.number() != errnum::DeviceUnavailable) return {};
  // The port is there but this user may not open it: the platform's advice says how to get past.
  if (!error.advice().empty()) return error.advice();
  // "COM2", as the open names the port in its report ("COM2 (./COM2 is not there)").
  const std::string port = portDeviceText(settings.controllerPort).substr(0, 4);
  const std::string& subject = error.subject();
  if (subject.compare(0, port.size(), port) != 0 ||
      (subject.size() > port.size() && subject[port.size()] != ' '))
    return {};
  return std::string(kSettingsFile) + " names " + port + " as the controller port: link ./" + port +
         " to the radio's serial device, or change the first number of " +
         std::string(kSettingsFile);
}

}  // namespace orvex
