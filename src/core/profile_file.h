#pragma once
// The station folder's profile file as the program takes it: the default profile when there is
// no file, error 64 naming the field and why when the file is refused.

#include <optional>
#include <string>

#include "civ/radio_profile.h"

namespace orvex {

// The profile the file's bytes give (nullopt bytes: no file, the default). A refused file
// raises PlatformError(64) whose subject is "ORVEX.RIG: field: why".
RadioProfile profileOfFile(const std::optional<std::string>& bytes);

}  // namespace orvex
