// CPU used by the program's idle main loop: the real poll point (poll() sleeper, monotonic clock)
// with serial channel 1 open on a pseudo-terminal and receive events on, waking once a second to
// redraw the clock as the main loop does. Prints the CPU seconds used and the share of one core.
//
//   idle_cpu [seconds]   (10 unless told)

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/linux/linux_clock.h"
#include "platform/linux/poll_sleeper.h"
#include "platform/linux/pseudo_terminal.h"
#include "platform/linux/termios_port.h"
#include "platform/serial.h"

namespace {

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orvex;
  double duration = argc > 1 ? std::atof(argv[1]) : 10.0;
  if (!(duration > 0)) {
    std::fprintf(stderr, "usage: idle_cpu [seconds]\n");
    return 2;
  }

  char pattern[] = "/tmp/orvex-idle-XXXXXX";
  if (!mkdtemp(pattern)) {
    std::perror("mkdtemp");
    return 1;
  }
  std::string folder = pattern;
  int status = 0;
  {
    PseudoTerminal radio;
    radio.linkAt(folder + "/COM1");
    LinuxClock clock;
    TermiosPortConfig config;
    config.folder = folder;
    TermiosPortTable ports(clock, config);

    PollSleeper sleeper(clock);
    PollPoint pollPoint(clock, sleeper);
    SerialChannel channel(ports, pollPoint);
    channel.open("COM1:1200,N,8,1,CS,DS", 11);
    long handled = 0;
    channel.setReceiveHandler(1, [&] {
      channel.read(channel.bytesWaiting());
      ++handled;
    });
    channel.receiveOn(1);

    long passes = 0;
    double cpuStart = cpuSeconds();
    double start = clock.now();
    double end = start + duration;
    while (clock.now() < end) {
      ++passes;  // one pass of the main loop: poll the keyboard, redraw panel and clock
      double nextSecond = std::min(std::floor(clock.now()) + 1.0, end);
      pollPoint.wait(nextSecond, WaitFor::Key);
    }
    double used = cpuSeconds() - cpuStart;
    double elapsed = clock.now() - start;
    channel.close();

    double share = 100.0 * used / elapsed;
    std::printf("idle %.1f s, %ld passes, %ld receive events: CPU %.4f s = %.3f%% of one core\n",
                elapsed, passes, handled, used, share);
    status = share < 1.0 ? 0 : 3;
  }
  std::filesystem::remove_all(folder);
  return status;
}
