#include "platform/linux/installed_folder.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvex {

namespace {

bool isFolder(const std::string& path) {
  struct stat info;
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string besideExecutable(std::string_view executable, std::string_view relative) {
  const std::size_t slash = executable.rfind('/');
  if (slash == std::string_view::npos) return {};
  if (relative.starts_with('/')) return std::string(relative);  // installed to a fixed place
  // The folder above the one holding the executable: "" stands for /, "." for a relative bin/.
  const std::string_view bin = executable.substr(0, slash);
  const std::size_t up = bin.rfind('/');
  std::string_view root = ".";
  if (bin.empty())
    root = "";
  else if (up != std::string_view::npos)
    root = bin.substr(0, up);
  return std::string(root) + "/" + std::string(relative);
}

std::string runningExecutable() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  return std::string(path, static_cast<std::size_t>(length));
}

std::string installedFolder(std::string_view relative, std::string_view fallback) {
  const std::string own = besideExecutable(runningExecutable(), relative);
  if (isFolder(own)) return own;
  if (isFolder(std::string(fallback))) return std::string(fallback);
  return {};
}

}  // namespace orvex
