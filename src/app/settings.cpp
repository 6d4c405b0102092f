#include "app/settings.h"

#include "platform/error.h"
#include "platform/number_form.h"

namespace orvex {

namespace {

bool endsField(char c) { return c == ' ' || c == ',' || c == '\r' || c == '\n'; }

// Reads one number the way the file's input rules take it, leaving `at` after its separator.
float readNumber(std::string_view bytes, std::size_t& at) {
  while (at < bytes.size() && bytes[at] == ' ') ++at;
  if (at >= bytes.size()) throw PlatformError(errnum::InputPastEnd);
  std::size_t start = at;
  while (at < bytes.size() && !endsField(bytes[at])) ++at;
  float value = static_cast<float>(valueOfText(bytes.substr(start, at - start)));
  while (at < bytes.size() && bytes[at] == ' ') ++at;
  if (at < bytes.size()) {
    if (bytes[at] == ',' || bytes[at] == '\n') {
      ++at;
    } else if (bytes[at] == '\r') {
      ++at;
      if (at < bytes.size() && bytes[at] == '\n') ++at;
    }
  }
  return value;
}

}  // namespace

std::string portDeviceText(float port) {
  std::string digits = numberText(port);
  return "COM" + digits.substr(digits.size() - 1) + ":1200,N,8,1,CS,DS";
}

Settings parseSettings(std::string_view fileBytes) {
  Settings settings;
  std::size_t at = 0;
  for (float* field : {&settings.controllerPort, &settings.terminalPort, &settings.monitorKind,
                       &settings.keyBeeps, &settings.scanDelay}) {
    *field = readNumber(fileBytes, at);
  }
  return settings;
}

std::string settingsFileBytes(const Settings& settings) {
  return numberForm(settings.controllerPort) + "," + numberForm(settings.terminalPort) + "," +
         numberForm(settings.monitorKind) + "," + numberForm(settings.keyBeeps) + "," +
         numberForm(settings.scanDelay) + "\r\n";
}

}  // namespace orvex
