#pragma once
// The program's data files on disk, in one folder (the current one unless told).

#include <string>
#include <string_view>

#include "platform/files.h"

namespace orvex {

class DiskFiles : public FileSystem {
 public:
  explicit DiskFiles(std::string folder = ".") : folder_(std::move(folder)) {}

  std::string readFile(const std::string& name) override;
  // Writes "NAME.tmp-XXXXXX" beside the file, syncs it and renames it over the old one, so the
  // old content stays whole until the new one is safely on disk.
  void replaceFile(const std::string& name, std::string_view bytes) override;

 private:
  std::string pathOf(const std::string& name) const { return folder_ + "/" + name; }
  std::string folder_;
};

}  // namespace orvex
