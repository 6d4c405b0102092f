// orvex-radio: the simulated transceiver on a pseudo-terminal, for manual runs and end-to-end
// tests. The program (or any CI-V controller) opens the slave side as its serial port.
//
// SIGUSR1 turns the dial up 1 kHz, SIGUSR2 down 1 kHz, SIGALRM starts a noise burst (--noise);
// SIGTERM or SIGINT ends the run.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/escaped_text.h"
#include "platform/linux/pseudo_terminal.h"
#include "platform/version.h"
#include "radio/model/line_noise.h"
#include "radio/model/radio_model.h"
#include "radio/model/sim_options.h"

namespace {

const char kUsage[] =
    "usage: orvex-radio [options]\n"
    "       orvex-radio --help | --version\n"
    "  --link PATH          symlink the port at PATH (else its path is printed)\n"
    "  --log FILE           write every frame heard, with its time\n"
    "  --state FILE         keep the radio's state in FILE, rewritten on every change\n"
    "  --freq HZ            VFO A frequency, 0 to 99999999 (default 14250500)\n"
    "  --mode NAME          VFO A mode: LSB USB AM CW RTTY FM (default USB)\n"
    "  --vfo-b HZ[,MODE]    VFO B contents\n"
    "  --mem N=HZ[,MODE]    fill memory channel N, 1 to 26 or the profile's last (repeatable)\n"
    "  --profile NAME       a known radio's address, frequency length and memory channels:\n"
    "                       orvex ic725 ic726 ic728 ic729 ic735 ic737 ic707 ic751 ic765 ic781\n"
    "  --address HEX        CI-V address, 01 to DF (default 28)\n"
    "  --five-byte          5-byte frequency replies\n"
    "  --no-filter          mode replies without the filter byte\n"
    "  --delay SECONDS      reply delay after a frame's end (default 0.01)\n"
    "  --late SECONDS       extra delay for frequency and mode replies\n"
    "  --transceive         announce dial turns to everyone (command 00h; the default)\n"
    "  --no-transceive      keep dial turns to itself\n"
    "  --silent             carry out commands but never answer\n"
    "  --no-echo            do not send the controller's bytes back to it\n"
    "  --split [SECONDS]    pause inside every reply frame (default 0.1)\n"
    "  --hold POS,SECONDS   hand byte POS of every reply (0: its first FE) and the bytes behind\n"
    "                       it over SECONDS late, as a USB adapter does (POS 0 to 63)\n"
    "  --garbage            noise bytes ahead of every reply\n"
    "  --unsolicited SECONDS  turn the dial 1 kHz up every SECONDS, 0.1 or more (transceive\n"
    "                       broadcast)\n"
    "  --baud RATE          the radio's rate: 300 600 1200 2400 4800 9600 19200 (default\n"
    "                       1200); a port set to another rate is misheard both ways\n"
    "  --locked             the dial lock is on: frequency and mode commands are refused (FA)\n"
    "  --jam                answer every frame with jam codes (FC FC FC), as after a collision\n"
    "  --second-controller HEX  another controller, 01 to EF, asks for the frequency every 0.3 s\n"
    "  --noise BYTES        on each SIGALRM put BYTES random bytes on the line, as fast as\n"
    "                       it takes them (1 to 100000000)\n"
    "SECONDS are 0 to 3600; a bad value ends the run with status 2.\n";

double monotonicNow() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

int signalPipe[2] = {-1, -1};

void onSignal(int sig) {
  int saved = errno;
  unsigned char s = static_cast<unsigned char>(sig);
  [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &s, 1);
  errno = saved;
}

void installSignals() {
  if (::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror("orvex-radio: pipe");
    std::exit(1);
  }
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2, SIGHUP, SIGALRM}) sigaction(sig, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

std::string hexBytes(const radio::Bytes& bytes) {
  std::string out;
  char hex[4];
  for (auto b : bytes) {
    std::snprintf(hex, sizeof hex, "%02X", b);
    if (!out.empty()) out += ' ';
    out += hex;
  }
  return out;
}

// The rate the other side has set on the port (the master reports the slave's settings).
int portRate(int fd, int otherwise) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return otherwise;
  switch (cfgetospeed(&t)) {
    case B300: return 300;
    case B600: return 600;
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    default: return otherwise;
  }
}

void writeState(const std::string& path, const radio::RadioModel& model) {
  if (path.empty()) return;
  // Written aside and renamed, so a reader never sees half a file.
  std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::trunc);
    out << radio::describe(model);
  }
  std::rename(temp.c_str(), path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  radio::SimOptions config;
  try {
    config = radio::parseSimOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const radio::OptionError& e) {
    std::cerr << "orvex-radio: " << orvex::escapedControls(e.what()) << "\n" << kUsage;
    return 2;
  }
  if (config.help) {
    std::cout << kUsage;
    return 0;
  }
  if (config.version) {
    std::cout << "orvex-radio " << orvex::programVersion() << "\n";
    return 0;
  }
  config.radio.byteTime = 10.0 / config.baud;
  radio::RadioModel model(config.radio);
  model.vfo(radio::Vfo::A) = config.vfoA;
  if (config.vfoB) model.vfo(radio::Vfo::B) = *config.vfoB;
  for (auto& [n, setting] : config.memories) model.setChannel(n, setting);

  installSignals();
  std::optional<orvex::PseudoTerminal> pty;
  try {
    pty.emplace();
    if (!config.link.empty()) pty->linkAt(config.link);
  } catch (const std::exception& e) {
    std::cerr << "orvex-radio: " << orvex::escapedControls(e.what()) << "\n";
    return 1;
  }
  const int master = pty->masterFd();
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  std::FILE* log = nullptr;
  if (!config.logPath.empty()) {
    log = std::fopen(config.logPath.c_str(), "w");
    if (!log) {
      std::perror(("orvex-radio: " + config.logPath).c_str());
      return 1;
    }
  }
  writeState(config.statePath, model);
  if (config.link.empty()) std::cout << pty->slavePath() << std::endl;

  const double start = monotonicNow();
  auto now = [&] { return monotonicNow() - start; };
  constexpr double kNever = std::numeric_limits<double>::infinity();
  double nextDial = config.unsolicited > 0 ? config.unsolicited : kNever;
  double nextController = config.secondController ? radio::kSecondControllerPeriod : kNever;
  radio::Bus bus(config.radio.byteTime);
  bus.setEcho(config.echo);
  // What the radio puts on the line, as the other side's port hears it at its own rate.
  auto toLine = [&](radio::Transmission t) {
    t.bytes = radio::reclock(t.bytes, config.baud, portRate(master, config.baud));
    bus.send(t);
  };
  std::size_t logged = 0;
  radio::LineNoise noise;
  std::size_t noiseSent = 0;

  auto turnDial = [&](std::int64_t step) {
    auto hz = static_cast<std::int64_t>(model.working().hz) + step;
    model.dialTurned(static_cast<std::uint64_t>(std::max<std::int64_t>(hz, 0)), now());
  };
  // Hand what the model has produced to the line, log its frames and save its state.
  auto settle = [&](bool changed) {
    for (const auto& t : model.takeTransmissions()) toLine(t);
    for (; logged < model.log().size(); ++logged) {
      const auto& f = model.log()[logged];
      if (log) {
        std::fprintf(log, "%.3f %s%s\n", f.time, hexBytes(f.bytes).c_str(),
                     f.forUs ? "" : " (not for us)");
        std::fflush(log);
      }
      changed = changed || f.forUs;
    }
    if (changed) writeState(config.statePath, model);
  };

  bool running = true;
  while (running) {
    double t = now();
    radio::Bytes due;
    for (const auto& b : bus.takeUntil(t)) due.push_back(b.value);
    // With nobody reading, the pty fills up; bytes that do not fit are lost, as on a bus.
    if (!due.empty() && ::write(master, due.data(), due.size()) < 0 && errno != EAGAIN) {
      std::perror("orvex-radio: write");
    }

    if (t >= nextDial) {
      turnDial(1000);
      settle(true);
      nextDial += config.unsolicited;
      continue;
    }

    if (t >= nextController) {
      // Another controller's request: on the line for the other side, heard by the radio.
      radio::Bytes frame = radio::frameBytes(config.radio.address, *config.secondController,
                                             orvex::civ::ReadFrequency);
      toLine({t, frame});
      for (std::size_t i = 0; i < frame.size(); ++i)
        model.hear(frame[i], t + static_cast<double>(i + 1) * config.radio.byteTime);
      settle(false);
      nextController += radio::kSecondControllerPeriod;
      continue;
    }

    double wake = std::min({bus.nextArrival(), nextDial, nextController});
    int timeout = -1;
    if (wake != kNever) timeout = static_cast<int>(std::ceil(std::max(0.0, wake - t) * 1000));

    // A noise burst goes to the line at the pace the reader takes it, beside the paced bytes.
    if (noise.left() > 0) {
      radio::Bytes piece = noise.take(4096);
      ssize_t n = ::write(master, piece.data(), piece.size());
      noise.giveBack(piece, n > 0 ? static_cast<std::size_t>(n) : 0);
      noiseSent += n > 0 ? static_cast<std::size_t>(n) : 0;
      if (noise.left() == 0) std::cerr << "orvex-radio: noise sent, " << noiseSent << " bytes\n";
    }
    short masterEvents = noise.left() > 0 ? POLLIN | POLLOUT : POLLIN;
    pollfd fds[2] = {{master, masterEvents, 0}, {signalPipe[0], POLLIN, 0}};
    if (::poll(fds, 2, timeout) < 0) {
      if (errno == EINTR) continue;
      std::perror("orvex-radio: poll");
      break;
    }

    if (fds[0].revents & POLLIN) {
      std::uint8_t buf[512];
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) {
        auto carried = bus.carry(radio::Bytes(buf, buf + n), now());
        const int rate = portRate(master, config.baud);
        if (rate == config.baud) {
          for (const auto& b : carried) model.hear(b.value, b.time);
        } else {
          // Sent at the port's rate, heard at the radio's.
          radio::Bytes sent;
          for (const auto& b : carried) sent.push_back(b.value);
          for (auto byte : radio::reclock(sent, rate, config.baud))
            model.hear(byte, carried.back().time);
        }
        settle(false);
      }
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
      // No slave side for the moment; wait for it without spinning.
      ::poll(nullptr, 0, 50);
    }

    if (fds[1].revents & POLLIN) {
      unsigned char sig;
      while (::read(signalPipe[0], &sig, 1) == 1) {
        if (sig == SIGUSR1) {
          turnDial(1000);
        } else if (sig == SIGUSR2) {
          turnDial(-1000);
        } else if (sig == SIGALRM) {
          noise.add(config.noise);
        } else {
          running = false;
        }
      }
      settle(true);
    }
  }
  if (log) std::fclose(log);
  return 0;
}
