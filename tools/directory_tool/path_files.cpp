#include "directory_tool/path_files.h"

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

// An error names the path as given, not the name inside its folder.
template <class Step>
auto naming(const std::string& path, Step&& step) {
  try {
    return step();
  } catch (const PlatformError& e) {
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
