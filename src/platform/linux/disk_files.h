#pragma once
// The program's data files on disk, in one folder (the current one unless told).

#include <string>
#include <string_view>

#include "platform/files.h"

namespace orvex {

class DiskFiles : public FileSystem {
 public:
  static constexpr long kLargestFile = 16L << 20;

  explicit DiskFiles(std::string folder = ".") : folder_(std::move(folder)) {}

  // Only a regular file is read: a FIFO, a device or a folder in its place is a bad file name, and
  // so is a file of more than kLargestFile bytes, which no data file of the program comes near.
  std::string readFile(const std::string& name) override;
  // Writes "NAME.tmp" beside the file, syncs it and renames it over the old one, so the old
  // content stays whole until the new one is safely on disk; a temporary left by a killed save is
  // taken over by the next. A name that is a symbolic link is saved where the link points, and
  // the link stays. A file or folder the user may not write is write-protected (70).
  void replaceFile(const std::string& name, std::string_view bytes) override;
  // Read and written as those two do: the copy is as safe as any save.
  bool keepCopy(const std::string& name, const std::string& copyName) override;

 private:
  std::string pathOf(const std::string& name) const { return folder_ + "/" + name; }
  std::string folder_;
};

}  // namespace orvex
