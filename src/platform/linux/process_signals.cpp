#include "platform/linux/process_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

namespace orvex {

namespace {

int wakePipe[2] = {-1, -1};
volatile sig_atomic_t termination = 0;
volatile sig_atomic_t resized = 0;

// Terminal restore for the crash path, filled in while the screen is up.
struct termios savedMode;
int restoreFd = -1;
char resetBytes[256];
std::size_t resetLength = 0;
std::atomic<bool> restoreArmed{false};

struct CleanupSlot {
  std::atomic<EmergencyCleanup> cleanup{nullptr};
  std::atomic<void*> context{nullptr};
};
std::array<CleanupSlot, 16> cleanups;
static_assert(std::atomic<EmergencyCleanup>::is_always_lock_free);
static_assert(std::atomic<void*>::is_always_lock_free);

// The crash handlers run here, so a stack overflow can still restore the terminal.
alignas(16) char alternateStack[64 * 1024];

constexpr int kTerminationSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void wake() {
  if (wakePipe[1] < 0) return;
  const char byte = 0;
  [[maybe_unused]] ssize_t n = write(wakePipe[1], &byte, 1);  // a full pipe is awake already
}

[[noreturn]] void dieOf(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

void onTermination(int sig) {
  const int savedErrno = errno;
  if (termination != 0) {
    // Asked twice: the program did not unwind in time, so leave now.
    runEmergencyRestore();
    dieOf(sig);
  }
  termination = sig;
  wake();
  errno = savedErrno;
}

void onResize(int) {
  const int savedErrno = errno;
  resized = 1;
  wake();
  errno = savedErrno;
}

void onCrash(int sig) {
  runEmergencyRestore();
  dieOf(sig);
}

void handle(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(sig, &action, nullptr);
}

}  // namespace

TerminationRequested::TerminationRequested(int signal)
    : std::runtime_error("terminated by signal " + std::to_string(signal)), signal_(signal) {}

void installSignalHandlers() {
  if (wakePipe[0] < 0 && pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0) {
    wakePipe[0] = wakePipe[1] = -1;
  }
  static bool stackSet = false;
  if (!stackSet) {
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    stackSet = sigaltstack(&stack, nullptr) == 0;
  }
  // No SA_RESTART: a call that may wait for ever (the open of a FIFO, a read of a stalled
  // device) fails with EINTR, so the request to end is seen at once and not after the call.
  for (int sig : kTerminationSignals) handle(sig, onTermination, 0);
  for (int sig : kCrashSignals) handle(sig, onCrash, SA_ONSTACK);
  handle(SIGWINCH, onResize, SA_RESTART);
  // Past a file-size limit the write fails with EFBIG, which a save reports as a full disk; the
  // signal's default action would end the program with the terminal left raw.
  signal(SIGXFSZ, SIG_IGN);
}

int signalWakeDescriptor() { return wakePipe[0]; }

void drainSignalWake() {
  if (wakePipe[0] < 0) return;
  char buffer[64];
  while (read(wakePipe[0], buffer, sizeof buffer) > 0) {
  }
}

int terminationSignal() { return termination; }

void throwIfTerminationRequested() {
  if (int sig = termination) throw TerminationRequested(sig);
}

bool takeWindowResize() {
  if (!resized) return false;
  resized = 0;
  return true;
}

void exitForSignal(int signal) { dieOf(signal); }

void setTerminalRestore(int fd, const struct termios& saved, std::string_view reset) {
  restoreArmed = false;
  savedMode = saved;
  restoreFd = fd;
  resetLength = std::min(reset.size(), sizeof resetBytes);
  std::memcpy(resetBytes, reset.data(), resetLength);
  restoreArmed = true;
}

void clearTerminalRestore() { restoreArmed = false; }

int addEmergencyCleanup(EmergencyCleanup cleanup, void* context) {
  for (std::size_t i = 0; i < cleanups.size(); ++i) {
    EmergencyCleanup empty = nullptr;
    // Claim the slot with a placeholder first, so the context is in place before the call is.
    auto* placeholder = +[](void*) {};
    if (cleanups[i].cleanup.compare_exchange_strong(empty, placeholder)) {
      cleanups[i].context = context;
      cleanups[i].cleanup = cleanup;
      return static_cast<int>(i);
    }
  }
  return -1;
}

void removeEmergencyCleanup(int slot) {
  if (slot < 0 || slot >= static_cast<int>(cleanups.size())) return;
  cleanups[slot].cleanup = nullptr;
}

void runEmergencyRestore() {
  if (restoreArmed.exchange(false)) {
    tcsetattr(restoreFd, TCSANOW, &savedMode);
    std::size_t done = 0;
    while (done < resetLength) {
      ssize_t n = write(restoreFd, resetBytes + done, resetLength - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && errno != EINTR) {
        break;
      }
    }
  }
  for (auto& slot : cleanups) {
    void* context = slot.context.load();
    if (EmergencyCleanup cleanup = slot.cleanup.exchange(nullptr)) cleanup(context);
  }
}

}  // namespace orvex
