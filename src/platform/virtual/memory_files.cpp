#include "platform/virtual/memory_files.h"

#include "platform/error.h"

namespace orvex {

void MemoryFiles::maybeFail(const std::string& name, Op op) {
  ++attempts_[{name, op}];
  auto it = faults_.find({name, op});
  if (it == faults_.end()) return;
  int number = it->second.errorNumber;
  if (it->second.times > 0 && --it->second.times == 0) faults_.erase(it);
  throw PlatformError(number, name);
}

std::string MemoryFiles::readFile(const std::string& name) {
  maybeFail(name, Op::Read);
  auto it = files_.find(name);
  if (it == files_.end()) throw PlatformError(errnum::FileNotFound, name);
  return it->second;
}

void MemoryFiles::replaceFile(const std::string& name, std::string_view bytes) {
  maybeFail(name, Op::Write);
  files_[name] = std::string(bytes);
}

bool MemoryFiles::keepCopy(const std::string& name, const std::string& copyName) {
  if (!has(name)) return false;
  replaceFile(copyName, readFile(name));
  return true;
}

void MemoryFiles::inject(const std::string& name, Op op, int errorNumber, int times) {
  faults_[{name, op}] = {errorNumber, times};
}

int MemoryFiles::attempts(const std::string& name, Op op) const {
  auto it = attempts_.find({name, op});
  return it == attempts_.end() ? 0 : it->second;
}

}  // namespace orvex
