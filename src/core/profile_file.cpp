/*
 * Turns the profile file's bytes into a RadioProfile; empty bytes still go through
 * readProfileText, since only nullopt means the default.
 */
#include "core/profile_file.h"

#include "platform/error.h"

namespace orvex {

RadioProfile profileOfFile(const std::optional<std::string>& bytes) {
  if (!bytes) return defaultProfile();
  ProfileReading reading = readProfileText(*bytes);
  if (!reading.profile)
    throw PlatformError(errnum::BadFileName, std::string(kProfileFile) + ": " + reading.refusal);
  return *reading.profile;
}

}  // namespace orvex
