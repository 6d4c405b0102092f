#include "app/shipped_files.h"

#include <algorithm>

namespace orvex {

std::string shippedFilesNote(const PlatformError& error, bool recoveryInstalled,
                             std::string_view shareDir) {
  if (recoveryInstalled || error.number() != errnum::FileNotFound || shareDir.empty()) return {};
  if (std::find(kShippedFiles.begin(), kShippedFiles.end(), error.subject()) == kShippedFiles.end())
    return {};
  return "the shipped files are in " + std::string(shareDir) + ": copy them into this folder";
}

}  // namespace orvex
