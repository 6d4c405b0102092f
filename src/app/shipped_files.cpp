#include "app/shipped_files.h"

#include <algorithm>

namespace orvex {

namespace {

bool isShippedFileNotFound(const PlatformError& error) {
  return error.number() == errnum::FileNotFound &&
         std::find(kShippedFiles.begin(), kShippedFiles.end(), error.subject()) !=
             kShippedFiles.end();
}

}  // namespace

std::string shippedFilesNote(const PlatformError& error, bool recoveryInstalled,
                             std::string_view shareDir) {
  if (recoveryInstalled || shareDir.empty() || !isShippedFileNotFound(error)) return {};
  return "the shipped files are in " + std::string(shareDir) + ": copy them into this folder";
}

std::string shippedFileCauseNote(const PlatformError& error, std::string_view shareDir,
                                 std::size_t room) {
  // The least of a folder worth showing: "..." and a few characters of its end.
  constexpr std::size_t kShortestFolder = 12;
  const std::string lead = " - copy it from ";
  if (shareDir.empty() || !isShippedFileNotFound(error) || room < lead.size() + kShortestFolder)
    return {};
  std::string folder(shareDir);
  const std::size_t folderRoom = room - lead.size();
  if (folder.size() > folderRoom) folder = "..." + folder.substr(folder.size() - (folderRoom - 3));
  return lead + folder;
}

}  // namespace orvex
