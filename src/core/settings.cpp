/*
 * Reads and writes the settings as five numbers told apart by position alone, and builds the COM
 * device text.
 */
#include "core/settings.h"

#include "core/data_fields.h"
#include "platform/number_form.h"

namespace orvex {

std::string portDeviceText(float port, int baud) {
  std::string digits = numberText(port);
  return "COM" + digits.substr(digits.size() - 1) + ":" + std::to_string(baud) + ",N,8,1,CS,DS";
}

Settings parseSettings(std::string_view fileBytes) {
  Settings settings;
  FieldReader reader(fileBytes, kSettingsFile);
  // This order must match settingsFileBytes, or one setting would load into another. The values go
  // into a local, so a throw part-way leaves the caller's settings unchanged.
  for (float* field : {&settings.controllerPort, &settings.terminalPort, &settings.monitorKind,
                       &settings.keyBeeps, &settings.scanDelay}) {
    *field = static_cast<float>(reader.readNumber());
  }
  return settings;
}

std::string settingsFileBytes(const Settings& settings) {
  return numberForm(settings.controllerPort) + "," + numberForm(settings.terminalPort) + "," +
         numberForm(settings.monitorKind) + "," + numberForm(settings.keyBeeps) + "," +
         numberForm(settings.scanDelay) + "\r\n";
}

}  // namespace orvex
