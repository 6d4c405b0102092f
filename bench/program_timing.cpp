// Times the real program from outside: it runs on a pseudo-terminal this tool reads as the
// operator's terminal, and its serial port is a second pseudo-terminal whose bytes this tool
// passes on to and from the simulated radio, noting when each byte went by. One run takes it
// through start-up, an idle spell on the main screen, frequency entries, status requests, a scan
// and a block load, and prints one "name value" line per figure.
//
//   program_timing FOLDER PROGRAM RADIO_LINK [idle-seconds] [scan-seconds] [program options...]
//
// FOLDER holds the program's files (its COM1 is made here); RADIO_LINK is the simulated radio's
// port. The directory in FOLDER must hold at least 26 entries.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/linux/pseudo_terminal.h"

namespace {

double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Frame {
  double start = 0, end = 0;
  int command = -1;
  std::size_t bytes = 0;
};

// Collects the frames of one direction of the line with the time of their first and last byte.
struct FrameLog {
  std::vector<Frame> frames;
  Frame current;
  int position = -1;  // bytes of the current frame seen, -1 outside a frame
  double lastByte = 0;

  void add(unsigned char b, double t) {
    lastByte = t;
    if (position < 0) {
      if (b != 0xFE) return;
      current = Frame{t, t, -1, 0};
      position = 0;
    }
    if (position == 4) current.command = b;
    ++position;
    ++current.bytes;
    if (b == 0xFD) {
      current.end = t;
      frames.push_back(current);
      position = -1;
    }
  }
};

struct Run {
  int console = -1, port = -1, radio = -1;
  pid_t pid = -1;
  std::string screen;  // everything the program wrote to its terminal
  std::vector<std::pair<double, std::size_t>> writes;  // time and size of each terminal read
  FrameLog sent, heard;                                // program to radio, radio to program

  // Serve all three lines for `seconds`, or until `done` says so.
  template <class Done>
  bool pump(double seconds, Done done) {
    const double until = now() + seconds;
    unsigned char buffer[4096];
    for (;;) {
      if (done()) return true;
      double left = until - now();
      if (left <= 0) return false;
      pollfd fds[3] = {{console, POLLIN, 0}, {port, POLLIN, 0}, {radio, POLLIN, 0}};
      if (poll(fds, 3, static_cast<int>(left * 1000) + 1) < 0) continue;
      const double t = now();
      if (fds[0].revents & POLLIN) {
        ssize_t n = read(console, buffer, sizeof buffer);
        if (n > 0) {
          screen.append(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n));
          writes.emplace_back(t, static_cast<std::size_t>(n));
        }
      } else if (fds[0].revents & (POLLHUP | POLLERR)) {
        return false;
      }
      if (fds[1].revents & POLLIN) {
        ssize_t n = read(port, buffer, sizeof buffer);
        for (ssize_t i = 0; i < n; ++i) sent.add(buffer[i], t);
        if (n > 0 && write(radio, buffer, static_cast<std::size_t>(n)) != n) return false;
      }
      if (fds[2].revents & POLLIN) {
        ssize_t n = read(radio, buffer, sizeof buffer);
        for (ssize_t i = 0; i < n; ++i) heard.add(buffer[i], t);
        if (n > 0 && write(port, buffer, static_cast<std::size_t>(n)) != n) return false;
      }
    }
  }
  void wait(double seconds) {
    pump(seconds, [] { return false; });
  }
  void type(const std::string& keys) {
    if (write(console, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
      std::perror("write to the program's terminal");
  }
  // Type a reply and Enter, after a pause for the prompt to be drawn.
  void reply(const std::string& text) {
    type(text);
    wait(0.3);
    type("\r");
    wait(0.5);
  }

  // Nanoseconds of CPU, from the scheduler's own account.
  long long cpuNanoseconds() const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    long long ns = -1;
    in >> ns;
    return ns;
  }
  long long statusField(const std::string& name) const {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind(name + ":", 0) == 0) return std::atoll(line.c_str() + name.size() + 1);
    return -1;
  }
  // Each sleep of the process is one voluntary switch; being preempted is not a wakeup.
  long long switches() const { return statusField("voluntary_ctxt_switches"); }
};

double median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: program_timing FOLDER PROGRAM RADIO_LINK [idle-s] [scan-s]\n");
    return 2;
  }
  const std::string folder = argv[1], program = argv[2], radioLink = argv[3];
  const double idleSeconds = argc > 4 ? std::atof(argv[4]) : 60;
  const double scanSeconds = argc > 5 ? std::atof(argv[5]) : 30;
  // The program's own options, as its command line takes them (--trace FILE).
  std::vector<char*> programArgs{argv[2]};
  for (int i = 6; i < argc; ++i) programArgs.push_back(argv[i]);
  programArgs.push_back(nullptr);
  signal(SIGPIPE, SIG_IGN);

  orvex::PseudoTerminal line;
  line.linkAt(folder + "/COM1");
  Run run;
  run.port = line.masterFd();
  run.radio = open(radioLink.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (run.radio < 0) {
    std::perror(radioLink.c_str());
    return 1;
  }
  termios raw{};
  tcgetattr(run.radio, &raw);
  cfmakeraw(&raw);
  tcsetattr(run.radio, TCSANOW, &raw);

  // Start-up to the title screen's last line, the median of a few starts; the last start goes on.
  auto start = [&](double& titleMs) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    run.screen.clear();
    run.writes.clear();
    const double started = now();
    run.pid = forkpty(&run.console, nullptr, nullptr, &size);
    if (run.pid < 0) {
      std::perror("forkpty");
      return false;
    }
    if (run.pid == 0) {
      if (chdir(folder.c_str()) != 0) _exit(99);
      setenv("TERM", "xterm-256color", 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      execv(program.c_str(), programArgs.data());
      _exit(98);
    }
    const bool titled =
        run.pump(5, [&] { return run.screen.find("PRESS ANY KEY") != std::string::npos; });
    titleMs = (run.writes.empty() ? 0 : run.writes.back().first - started) * 1000;
    if (!titled)
      std::fprintf(stderr, "no title screen; the program wrote:\n%s\n", run.screen.c_str());
    return titled;
  };
  std::vector<double> titles;
  for (int i = 0; i < 7; ++i) {
    double titleMs = 0;
    if (!start(titleMs)) return 1;
    titles.push_back(titleMs);
    if (i == 6) break;
    kill(run.pid, SIGTERM);
    run.pump(5, [&] { return waitpid(run.pid, nullptr, WNOHANG) == run.pid; });
    close(run.console);
  }
  std::printf("title_ms %.3f\n", median(titles));
  run.type("x");
  run.wait(2);

  // Idle on the main screen.
  {
    const long long cpu0 = run.cpuNanoseconds(), switches0 = run.switches();
    const std::size_t writes0 = run.writes.size(), frames0 = run.sent.frames.size();
    const double t0 = now();
    run.wait(idleSeconds);
    const double elapsed = now() - t0;
    std::size_t bytes = 0;
    for (std::size_t i = writes0; i < run.writes.size(); ++i) bytes += run.writes[i].second;
    std::printf("idle_cpu_percent %.4f\n", (run.cpuNanoseconds() - cpu0) / 1e9 / elapsed * 100);
    std::printf("idle_wakeups_per_s %.3f\n", (run.switches() - switches0) / elapsed);
    std::printf("idle_terminal_bytes_per_s %.2f\n", bytes / elapsed);
    std::printf("idle_frames %zu\n", run.sent.frames.size() - frames0);
  }

  // F, a frequency and Enter: from the Enter to the first byte of the frequency frame.
  {
    std::vector<double> latencies;
    for (int i = 0; i < 7; ++i) {
      run.type("F");
      run.wait(0.4);
      run.type("14250.5");
      run.wait(0.4);
      const std::size_t frames0 = run.sent.frames.size();
      const double enter = now();
      run.type("\r");
      run.wait(1.5);
      for (std::size_t k = frames0; k < run.sent.frames.size(); ++k)
        if (run.sent.frames[k].command == 0x05) {
          latencies.push_back((run.sent.frames[k].start - enter) * 1000);
          break;
        }
    }
    std::printf("frequency_frame_ms %.3f\n", median(latencies));
  }

  // F alone: from the key to the prompt on the terminal, then Enter leaves it.
  {
    std::vector<double> delays;
    for (int i = 0; i < 7; ++i) {
      const std::size_t shown = run.screen.size();
      const double typed = now();
      run.type("F");
      if (run.pump(5,
                   [&] { return run.screen.find("FREQUENCY (KHz)", shown) != std::string::npos; }))
        delays.push_back((now() - typed) * 1000);
      run.type("\r");
      run.wait(0.6);
    }
    std::printf("frequency_prompt_ms %.3f\n", median(delays));
  }

  // & asks for the status: from the first byte of the frequency read command to the program's
  // first terminal output after the radio's last reply byte.
  {
    std::vector<double> spans;
    for (int i = 0; i < 7; ++i) {
      const std::size_t frames0 = run.sent.frames.size();
      run.type("&");
      run.wait(1.5);
      double start = -1;
      for (std::size_t k = frames0; k < run.sent.frames.size(); ++k)
        if (run.sent.frames[k].command == 0x03) {
          start = run.sent.frames[k].start;
          break;
        }
      const double lastReply = run.heard.lastByte;
      double drawn = -1;
      for (auto& [t, n] : run.writes)
        if (t > lastReply) {
          drawn = t;
          break;
        }
      if (start > 0 && drawn > start) spans.push_back(drawn - start);
    }
    std::printf("status_request_s %.4f\n", median(spans));
  }

  // The scan: CPU while it steps through the directory.
  run.type("T");
  run.wait(1.5);
  run.reply("S");
  {
    const long long cpu0 = run.cpuNanoseconds();
    const std::size_t frames0 = run.sent.frames.size();
    const double t0 = now();
    run.wait(scanSeconds);
    const double elapsed = now() - t0;
    std::printf("scan_cpu_percent %.4f\n", (run.cpuNanoseconds() - cpu0) / 1e9 / elapsed * 100);
    std::printf("scan_frames %zu\n", run.sent.frames.size() - frames0);
  }
  run.type("X");
  run.wait(1);

  // Entries 1 to 26 into channels 1 to 26: first byte of the first frame to the last byte of
  // the last.
  {
    run.reply("B");
    run.reply("1");
    run.reply("26");
    const std::size_t frames0 = run.sent.frames.size();
    run.type("1\r");
    auto closes = [&] {
      std::size_t n = 0;
      for (std::size_t k = frames0; k < run.sent.frames.size(); ++k)
        n += run.sent.frames[k].command == 0x09;
      return n;
    };
    if (run.pump(60, [&] { return closes() >= 26; })) {
      double first = run.sent.frames[frames0].start;
      double last = 0;
      for (std::size_t k = frames0; k < run.sent.frames.size(); ++k)
        if (run.sent.frames[k].command == 0x09) last = run.sent.frames[k].end;
      std::printf("block_load_s %.4f\n", last - first);
      std::size_t bytes = 0;
      for (std::size_t k = frames0; k < run.sent.frames.size(); ++k)
        bytes += run.sent.frames[k].bytes;
      std::printf("block_load_bytes %zu\n", bytes);
    } else {
      std::printf("block_load_s -1\n");
    }
    run.wait(1);
  }
  run.reply("Q");
  run.wait(1);
  std::printf("peak_resident_kb %lld\n", run.statusField("VmHWM"));

  run.type("E");
  run.wait(0.5);
  run.type("Y");
  int status = 0;
  if (!run.pump(5, [&] { return waitpid(run.pid, &status, WNOHANG) == run.pid; })) {
    kill(run.pid, SIGTERM);
    waitpid(run.pid, &status, 0);
  }
  return 0;
}
