#pragma once
// Files named by a path, each read and saved by the program's own file code in the folder the
// path names: a save is the same careful one (beside the file, synced, renamed into place).

#include <string>
#include <string_view>

#include "platform/files.h"

namespace orvex::dirtool {

class PathFiles : public FileSystem {
 public:
  std::string readFile(const std::string& path) override;
  void replaceFile(const std::string& path, std::string_view bytes) override;
  bool keepCopy(const std::string& path, const std::string& copyPath) override;
};

}  // namespace orvex::dirtool
