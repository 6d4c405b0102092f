#include "linkcheck/port_holder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace orvex::linkcheck {

namespace {

std::string nameOf(const std::string& proc, long pid) {
  std::ifstream in(proc + "/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return (name.empty() ? "a program" : name) + " (process " + std::to_string(pid) + ")";
}

// The process with a lock on the file: /proc/locks names it with the file's device and inode.
long lockHolder(const std::string& proc, const struct stat& file) {
  std::ifstream in(proc + "/locks");
  char device[64];
  std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(file.st_dev), minor(file.st_dev),
                static_cast<unsigned long long>(file.st_ino));
  std::string line;
  while (std::getline(in, line)) {
    // "1: FLOCK  ADVISORY  WRITE 4242 00:19:6 0 EOF"; a waiter's line has "->" and is not a holder.
    std::istringstream fields(line);
    std::string id, type, kind, mode, where;
    long pid = 0;
    if (!(fields >> id >> type) || type == "->") continue;
    if (!(fields >> kind >> mode >> pid >> where)) continue;
    if (where == device && pid > 0) return pid;
  }
  return 0;
}

// A process other than this one with the file open.
long openedBy(const std::string& proc, const struct stat& file) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(proc, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const long pid = std::stol(name);
    if (pid == static_cast<long>(::getpid())) continue;
    std::error_code fdError;
    for (const fs::directory_entry& fd : fs::directory_iterator(entry.path() / "fd", fdError)) {
      struct stat opened {};
      if (::stat(fd.path().c_str(), &opened) == 0 && opened.st_dev == file.st_dev &&
          opened.st_ino == file.st_ino)
        return pid;
    }
  }
  return 0;
}

}  // namespace

std::string portHolder(const std::string& path, const std::string& proc) {
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0) return "";
  long pid = lockHolder(proc, file);
  if (pid == 0) pid = openedBy(proc, file);
  return pid == 0 ? "" : nameOf(proc, pid);
}

}  // namespace orvex::linkcheck
