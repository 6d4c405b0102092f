#pragma once
// Where the installation the running program belongs to keeps its files: found from the program's
// own file, so an installation moved or installed under another prefix than the build was set up
// for still names its own folders.

#include <string>
#include <string_view>

namespace orvex {

// The folder `relative` (such as "share/orvex") of the installation `executable` is in: beside
// the folder that holds the executable (bin/). "" for an executable named without a folder.
std::string besideExecutable(std::string_view executable, std::string_view relative);

// The running program's file, from /proc/self/exe; "" when it cannot be read.
std::string runningExecutable();

// The installation's folder `relative` when it is there, otherwise `fallback` when that is there,
// otherwise "".
std::string installedFolder(std::string_view relative, std::string_view fallback);

}  // namespace orvex
