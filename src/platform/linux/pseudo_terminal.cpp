#include "platform/linux/pseudo_terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace orvex {

namespace {

[[noreturn]] void fail(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

PseudoTerminal::PseudoTerminal() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) fail("posix_openpt");
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
    int err = errno;
    ::close(master_);
    errno = err;
    fail("grantpt/unlockpt");
  }
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) {
    int err = errno;
    ::close(master_);
    errno = err;
    fail("ptsname_r");
  }
  slavePath_ = name;

  // Holding the slave open keeps its settings and stops the master from reading EIO before the
  // program has opened the port.
  slaveKeeper_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slaveKeeper_ < 0) {
    int err = errno;
    ::close(master_);
    errno = err;
    fail("open pty slave");
  }
  termios t{};
  if (tcgetattr(slaveKeeper_, &t) == 0) {
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    tcsetattr(slaveKeeper_, TCSANOW, &t);
  }
}

PseudoTerminal::~PseudoTerminal() {
  if (!link_.empty()) ::unlink(link_.c_str());
  if (slaveKeeper_ >= 0) ::close(slaveKeeper_);
  if (master_ >= 0) ::close(master_);
}

void PseudoTerminal::linkAt(const std::string& path) {
  ::unlink(path.c_str());
  if (::symlink(slavePath_.c_str(), path.c_str()) != 0) fail("symlink");
  if (!link_.empty() && link_ != path) ::unlink(link_.c_str());
  link_ = path;
}

void PseudoTerminal::closeMaster() {
  // The slave side only reports a hangup once no one holds the master open; our own slave
  // descriptor goes too so it does not mask that.
  if (slaveKeeper_ >= 0) {
    ::close(slaveKeeper_);
    slaveKeeper_ = -1;
  }
  if (master_ >= 0) {
    ::close(master_);
    master_ = -1;
  }
}

}  // namespace orvex
