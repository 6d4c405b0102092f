#pragma once
// Which process holds a serial device, so a port in use is reported with the program to close.

#include <string>

namespace orvex::linkcheck {

// "NAME (process PID)" for the process that holds `path`: the one with a lock on it, else one
// with it open; "" when none is found (a process of another user is not seen without root).
// `proc` is the process file system's mount point.
std::string portHolder(const std::string& path, const std::string& proc = "/proc");

}  // namespace orvex::linkcheck
