#include "platform/linux/disk_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/error.h"
#include "platform/linux/file_errors.h"

namespace orvex {

namespace {

[[noreturn]] void raise(int err, const std::string& name) {
  throw PlatformError(errorNumberForFileErrno(err), name);
}

// Closes the descriptor and removes the temporary file unless the replace went through.
struct TempFile {
  int fd = -1;
  std::string path;
  bool renamed = false;
  ~TempFile() {
    if (fd >= 0) ::close(fd);
    if (!renamed && !path.empty()) ::unlink(path.c_str());
  }
};

}  // namespace

std::string DiskFiles::readFile(const std::string& name) {
  int fd = ::open(pathOf(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) raise(errno, name);
  std::string content;
  char chunk[8192];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n > 0) {
      content.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      int err = errno;
      ::close(fd);
      raise(err, name);
    }
  }
  ::close(fd);
  return content;
}

void DiskFiles::replaceFile(const std::string& name, std::string_view bytes) {
  std::string target = pathOf(name);
  std::string pattern = target + ".tmp-XXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');

  TempFile temp;
  temp.fd = mkostemp(path.data(), O_CLOEXEC);
  if (temp.fd < 0) raise(errno, name);
  temp.path = path.data();

  for (std::size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(temp.fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) raise(errno, name);
    done += static_cast<std::size_t>(n);
  }

  // mkostemp makes the file 0600; give it the old file's mode, or what a plain create would give.
  struct stat old {};
  mode_t mode;
  if (::stat(target.c_str(), &old) == 0) {
    mode = old.st_mode & 07777;
  } else {
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  if (::fchmod(temp.fd, mode) != 0) raise(errno, name);
  if (::fsync(temp.fd) != 0) raise(errno, name);
  int fd = temp.fd;
  temp.fd = -1;
  if (::close(fd) != 0) raise(errno, name);

  if (::rename(temp.path.c_str(), target.c_str()) != 0) raise(errno, name);
  temp.renamed = true;

  // The rename itself is only durable once the folder is synced.
  int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  int synced = ::fsync(dir);
  int err = errno;
  ::close(dir);
  if (synced != 0 && err != EINVAL) raise(err, name);
}

}  // namespace orvex
