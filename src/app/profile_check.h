#pragma once
// The profile file looked at before the program takes the terminal, so that a refused one is
// told on standard error and nothing is sent.

#include <optional>
#include <string>

namespace orvex {

// The name of the station folder's profile file.
const char* profileFileName();
// Why the file's bytes are refused, as "ORVEX.RIG: field: why"; empty when they are taken or
// there is no file (nullopt).
std::string profileRefusal(const std::optional<std::string>& bytes);

}  // namespace orvex
