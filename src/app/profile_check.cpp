/*
 * Runs the profile parser only for its verdict: the parsed profile is dropped and a PlatformError
 * becomes its subject.
 */
#include "app/profile_check.h"

#include "core/profile_file.h"
#include "platform/error.h"

namespace orvex {

const char* profileFileName() { return kProfileFile; }

std::string profileRefusal(const std::optional<std::string>& bytes) {
  try {
    profileOfFile(bytes);
    return {};
  } catch (const PlatformError& refused) {
    return refused.subject();
  }
}

}  // namespace orvex
