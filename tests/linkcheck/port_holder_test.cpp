#include "linkcheck/port_holder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace orvex::linkcheck {
namespace {

// A child process that holds a file as a program holding a port does: locked, or only open.
class Holder {
 public:
  Holder(const std::string& path, bool lock) {
    int ready[2];
    if (::pipe(ready) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      int fd = ::open(path.c_str(), O_RDONLY);
      if (fd < 0 || (lock && ::flock(fd, LOCK_EX) != 0)) ::_exit(1);
      if (::write(ready[1], "x", 1) != 1) ::_exit(1);
      ::pause();
      ::_exit(0);
    }
    ::close(ready[1]);
    char c;
    ok_ = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
  }
  ~Holder() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  bool ok() const { return ok_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool ok_ = false;
};

std::string ownName() {
  std::ifstream in("/proc/self/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

TEST(PortHolder, TheProcessThatLocksOrOpensTheDevice) {
  const std::string path = ::testing::TempDir() + "port_holder_device";
  std::ofstream own(path);
  // The checking process's own open (a port it failed to take) is not a holder.
  EXPECT_EQ(portHolder(path), "");
  for (bool lock : {true, false}) {
    SCOPED_TRACE(lock ? "locked" : "open");
    Holder holder(path, lock);
    ASSERT_TRUE(holder.ok());
    EXPECT_EQ(portHolder(path), ownName() + " (process " + std::to_string(holder.pid()) + ")");
  }
  EXPECT_EQ(portHolder(path + ".absent"), "");
  std::remove(path.c_str());
}

}  // namespace
}  // namespace orvex::linkcheck
