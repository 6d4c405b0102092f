#include "directory_tool/path_files.h"

#include <sys/stat.h>

#include "directory_tool/directory_tool.h"
#include "platform/error.h"
#include "platform/linux/disk_files.h"

namespace orvex::dirtool {

namespace {

// The folder and the name of a path: "list.csv" is in ".", "/tmp/a.csv" in "/tmp".
std::pair<std::string, std::string> split(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// A path the file code refuses outright ("list.csv (larger than 16 MB, ...)": Bad file name),
// said in words of its own: what the path is, or the refusal's reason.
[[noreturn]] void refuse(const std::string& path, const std::string& subject) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw FileRefused(path + ": is a directory");
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    throw FileRefused(path + ": is a device, FIFO or socket, not a file");
  std::size_t open = subject.find(" (");
  if (open != std::string::npos && subject.back() == ')')
    throw FileRefused(path + ": " + subject.substr(open + 2, subject.size() - open - 3));
  throw FileRefused(path + ": not a file that can be read or written");
}

// An error names the path as given, not the name inside its folder.
template <class Step>
auto naming(const std::string& path, Step&& step) {
  if (path.empty()) throw FileRefused("an empty file name");
  try {
    return step();
  } catch (const PlatformError& e) {
    if (e.number() == errnum::BadFileName) refuse(path, e.subject());
    std::string subject = e.subject();
    std::string name = split(path).second;
    if (subject.starts_with(name)) subject = path + subject.substr(name.size());
    throw PlatformError(e.number(), subject);
  }
}

}  // namespace

std::string PathFiles::readFile(const std::string& path) {
  const auto place = split(path);
  return naming(path, [&] { return DiskFiles(place.first).readFile(place.second); });
}

void PathFiles::replaceFile(const std::string& path, std::string_view bytes) {
  const auto place = split(path);
  naming(path, [&] {
    DiskFiles(place.first).replaceFile(place.second, bytes);
    return 0;
  });
}

bool PathFiles::keepCopy(const std::string& path, const std::string& copyPath) {
  const auto place = split(path);
  const auto copyPlace = split(copyPath);
  if (place.first == copyPlace.first)
    return naming(copyPath,
                  [&] { return DiskFiles(place.first).keepCopy(place.second, copyPlace.second); });
  std::string bytes;
  try {
    bytes = readFile(path);
  } catch (const PlatformError& e) {
    if (e.number() == errnum::FileNotFound) return false;
    throw;
  }
  replaceFile(copyPath, bytes);
  return true;
}

}  // namespace orvex::dirtool
