#include "platform/linux/trace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace orvex {

TraceFile::TraceFile(std::string path) : path_(std::move(path)) {
  // Opened without waiting: a FIFO with no reader would otherwise hold the start for ever.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
  if (fd_ < 0 && errno == ENXIO)
    throw std::runtime_error(path_ + ": a FIFO or pipe that no program reads from");
  if (fd_ < 0) throw std::runtime_error(path_ + ": " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd_, &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    // A reader that goes away makes the next write fail with EPIPE, which ends the tracing,
    // rather than the signal that would end the program with the terminal still taken.
    std::signal(SIGPIPE, SIG_IGN);
  }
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
  if (::fstat(fd_, &st) == 0 && st.st_nlink == 0 && S_ISREG(st.st_mode))
    return fail("the file was removed");
  // As much as the file takes now; false when it takes no more for the moment.
  auto put = [&](std::string_view& bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
      if (n < 0) throw std::system_error(errno, std::generic_category());
      if (n == 0) throw std::runtime_error("nothing could be written");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  };
  try {
    std::string_view rest = rest_;
    bool room = put(rest);
    rest_.erase(0, rest_.size() - rest.size());
    std::string_view lines = text;
    if (room) {
      room = put(lines);
      if (!room) {
        // The line the reader stopped in is finished later, so the trace stays in whole lines.
        std::size_t end = lines.find('\n');
        std::size_t lineStart = text.size() - lines.size();
        bool begun = lineStart > 0 && text[lineStart - 1] != '\n';
        if (begun && end != std::string_view::npos) {
          rest_.assign(lines.substr(0, end + 1));
          lines.remove_prefix(end + 1);
        }
      }
    }
    dropped_ += std::count(lines.begin(), lines.end(), '\n');
  } catch (const std::system_error& e) {
    return fail(e.code() == std::errc::broken_pipe ? "the program reading it has ended"
                                                   : std::strerror(e.code().value()));
  } catch (const std::runtime_error& e) {
    return fail(e.what());
  }
  return true;
}

}  // namespace orvex
