#include "platform/linux/trace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace orvex {

TraceFile::TraceFile(std::string path) : path_(std::move(path)) {
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) throw std::runtime_error(path_ + ": " + std::strerror(errno));
}

TraceFile::~TraceFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool TraceFile::append(std::string_view text) {
  if (fd_ < 0) return false;
  auto fail = [&](const std::string& why) {
    failure_ = path_ + ": " + why + "; tracing stopped";
    ::close(fd_);
    fd_ = -1;
    return false;
  };
  // Lines written to a file no one can open any more are lost: stop rather than go on.
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && st.st_nlink == 0) return fail("the file was removed");
  while (!text.empty()) {
    ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? std::strerror(errno) : "nothing could be written");
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace orvex
