#include "platform/error.h"

#include <utility>

namespace orvex {

std::string_view standardText(int number) {
  switch (number) {
    case errnum::IllegalFunctionCall: return "Illegal function call";
    case errnum::DeviceTimeout: return "Device timeout";
    case errnum::DeviceFault: return "Device fault";
    case errnum::OutOfPaper: return "Out of paper";
    case errnum::BadFileNumber: return "Bad file name or number";
    case errnum::FileNotFound: return "File not found";
    case errnum::FileAlreadyOpen: return "File already open";
    case errnum::DeviceIoError: return "Device I/O error";
    case errnum::DiskFull: return "Disk full";
    case errnum::InputPastEnd: return "Input past end of file";
    case errnum::BadFileName: return "Bad file name";
    case errnum::TooManyFiles: return "Too many files";
    case errnum::DeviceUnavailable: return "Device unavailable";
    case errnum::BufferOverflow: return "Communication-buffer overflow";
    case errnum::PermissionDenied: return "Permission denied";
    case errnum::DiskNotReady: return "Disk not ready";
    case errnum::DiskMediaError: return "Disk-media error";
    default: return "Unprintable error";
  }
}

PlatformError::PlatformError(int number, std::string subject, std::string advice)
    : std::runtime_error(subject.empty() ? std::string(standardText(number))
                                         : subject + ": " + std::string(standardText(number))),
      number_(number),
      subject_(std::move(subject)),
      advice_(std::move(advice)) {}

}  // namespace orvex
