#pragma once
// The program's files in the current folder. The data files are small, so a file is read and
// written whole; a write replaces the file atomically, so a crash or a full disk never leaves half
// a file.

#include <string>
#include <string_view>

namespace orvex {

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // The whole content of `name`. Raises PlatformError (53 missing, 70, 67, 71, 72 ...).
  virtual std::string readFile(const std::string& name) = 0;
  // Replace `name` by `bytes`: written beside it, then renamed into place. Raises 61, 70, 71 ...
  virtual void replaceFile(const std::string& name, std::string_view bytes) = 0;
  // The bytes of `name`, when there is such a file, written to `copyName` as replaceFile writes
  // a file; nothing when there is none. Returns whether a copy was written. Raises what readFile
  // and replaceFile raise.
  virtual bool keepCopy(const std::string& name, const std::string& copyName) = 0;
};

}  // namespace orvex
