#pragma once
// Failures of files, devices and the serial line, carried by their number.

#include <stdexcept>
#include <string>
#include <string_view>

namespace orvex {

namespace errnum {
inline constexpr int IllegalFunctionCall = 5;
inline constexpr int DeviceTimeout = 24;
inline constexpr int DeviceFault = 25;
inline constexpr int OutOfPaper = 27;
inline constexpr int BadFileNumber = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int FileAlreadyOpen = 55;
inline constexpr int DeviceIoError = 57;
inline constexpr int DiskFull = 61;
inline constexpr int InputPastEnd = 62;
inline constexpr int BadFileName = 64;
inline constexpr int TooManyFiles = 67;
inline constexpr int DeviceUnavailable = 68;
inline constexpr int BufferOverflow = 69;
inline constexpr int PermissionDenied = 70;
inline constexpr int DiskNotReady = 71;
inline constexpr int DiskMediaError = 72;
}  // namespace errnum

// The standard text of an error number ("File not found"); "Unprintable error" for unknown numbers.
std::string_view standardText(int number);

// A numbered failure raised by a platform operation. `subject` names the file or port concerned;
// `advice`, when the operation can tell, is one screen line (79 columns at most) naming the cause
// and what the operator does about it ("/dev/ttyUSB0: Permission denied; sudo adduser ...").
class PlatformError : public std::runtime_error {
 public:
  explicit PlatformError(int number, std::string subject = {}, std::string advice = {});
  int number() const { return number_; }
  const std::string& subject() const { return subject_; }
  const std::string& advice() const { return advice_; }
  std::string_view text() const { return standardText(number_); }

 private:
  int number_;
  std::string subject_;
  std::string advice_;
};

}  // namespace orvex
