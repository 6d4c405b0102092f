#pragma once
// Files in memory with injectable faults (missing file, disk full, write-protected, not ready).
// Tests run as root, where permission bits prove nothing, so faults are injected here.

#include <map>
#include <string>

#include "platform/files.h"

namespace orvex {

class MemoryFiles : public FileSystem {
 public:
  enum class Op { Read, Write };

  std::string readFile(const std::string& name) override;
  void replaceFile(const std::string& name, std::string_view bytes) override;
  // A read of `name` and a write of `copyName`, each open to the faults of its kind.
  bool keepCopy(const std::string& name, const std::string& copyName) override;

  void put(const std::string& name, std::string bytes) { files_[name] = std::move(bytes); }
  void remove(const std::string& name) { files_.erase(name); }
  bool has(const std::string& name) const { return files_.count(name) != 0; }
  const std::string& content(const std::string& name) const { return files_.at(name); }

  // The next `times` operations of this kind on `name` fail with `errorNumber` (-1: until lifted).
  void inject(const std::string& name, Op op, int errorNumber, int times = -1);
  void lift(const std::string& name, Op op) { faults_.erase({name, op}); }
  int attempts(const std::string& name, Op op) const;

 private:
  struct Fault {
    int errorNumber;
    int times;
  };
  void maybeFail(const std::string& name, Op op);

  std::map<std::string, std::string> files_;
  std::map<std::pair<std::string, Op>, Fault> faults_;
  std::map<std::pair<std::string, Op>, int> attempts_;
};

}  // namespace orvex
