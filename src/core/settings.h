#pragma once
// The operator's five settings and the one-line text form they take in the settings file.

#include <string>
#include <string_view>

namespace orvex {

inline constexpr const char* kSettingsFile = "ORVEX.PIF";

// Single-precision values, 0 until the file has been read; there are no built-in defaults.
struct Settings {
  float controllerPort = 0;
  float terminalPort = 0;
  float monitorKind = 0;  // exactly 1 means colour
  float keyBeeps = 0;     // 0 means off
  float scanDelay = 0;    // seconds each directory entry is held while scanning

  bool colour() const { return monitorKind == 1; }
  bool beepsOn() const { return keyBeeps != 0; }
};

// "COM" + the last character of the port number as decimal text + ":1200,N,8,1,CS,DS", or the
// rate given in place of 1200.
std::string portDeviceText(float port, int baud = 1200);

// The five numbers from the file's bytes: on one line with commas, one per line or between
// blanks. A field that does not begin a number reads 0. Throws PlatformError(62), naming the
// file, when the bytes end before five numbers.
Settings parseSettings(std::string_view fileBytes);

// The file's content: the five numbers in number form joined by commas, then CR LF.
std::string settingsFileBytes(const Settings& settings);

}  // namespace orvex
