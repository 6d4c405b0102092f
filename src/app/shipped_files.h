#pragma once
// The files a station folder needs and that come with the program: when one of them is missing at
// the first start, the operator is told where the installed copies are.

#include <array>
#include <string>
#include <string_view>

#include "core/settings.h"
#include "directory/station_directory.h"
#include "platform/error.h"

namespace orvex {

// The two data files and the four screen images, as the program opens them.
inline constexpr std::array<std::string_view, 6> kShippedFiles = {
    kSettingsFile, kDirectoryFile, "SC1CLUM.SCR", "SC2CLUM.SCR", "SC1MLUM.SCR", "SC2MLUM.SCR"};

// The line to print after the report of `error` when the run ends on it: where the shipped copies
// are (`shareDir`), for a shipped file not found before the error recovery was installed; ""
// otherwise (the recovery's own prompt has already told the operator, or copying would not help).
std::string shippedFilesNote(const PlatformError& error, bool recoveryInstalled,
                             std::string_view shareDir);

// The cause line's note for a shipped file not found while the recovery prompts: " - copy it from
// FOLDER", the folder cut at its start to fit `room`; "" for other errors, or when too little of
// the folder would show.
std::string shippedFileCauseNote(const PlatformError& error, std::string_view shareDir,
                                 std::size_t room);

}  // namespace orvex
