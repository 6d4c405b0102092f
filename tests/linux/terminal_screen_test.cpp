// What the real terminal is sent when a few cells change: the idle main screen redraws its clock
// every second, so a changed cell costs its character and a cursor move, not colour changes the
// terminal already has.
#include "platform/linux/terminal_screen.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/linux_clock.h"
#include "platform/linux/poll_sleeper.h"
#include "platform/linux/process_signals.h"
#include "platform/video.h"

namespace orvex {
namespace {

// Whether the bytes hold a colour or attribute sequence: ESC [ digits and semicolons, then m.
bool setsColours(const std::string& sent) {
  for (std::size_t at = sent.find("\x1b["); at != std::string::npos;
       at = sent.find("\x1b[", at + 1)) {
    std::size_t end = sent.find_first_not_of("0123456789;", at + 2);
    if (end != std::string::npos && sent[end] == 'm') return true;
  }
  return false;
}

// The parameters of every SGR sequence (ESC [ ... m) in the bytes, one list each.
std::vector<std::vector<int>> sgrParameters(const std::string& sent) {
  std::vector<std::vector<int>> found;
  for (std::size_t at = sent.find("\x1b["); at != std::string::npos;
       at = sent.find("\x1b[", at + 1)) {
    std::size_t end = sent.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || sent[end] != 'm') continue;
    std::vector<int> params;
    std::string text = sent.substr(at + 2, end - at - 2);
    for (std::size_t from = 0; from <= text.size();) {
      std::size_t semi = std::min(text.find(';', from), text.size());
      params.push_back(semi > from ? std::stoi(text.substr(from, semi - from)) : 0);
      from = semi + 1;
    }
    found.push_back(params);
  }
  return found;
}

constexpr const char* kMark = "<<flushed>>";

// Runs a TerminalScreen on a pseudo-terminal: draws `video` once, writes a mark, changes the cell
// at row 1, column 1 to `character` and flushes again. Returns what the terminal got after the
// mark.
std::string bytesOfOneChange(std::uint8_t cellAttribute, char character, bool monochrome = false) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return "forkpty failed";
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    {
      LinuxClock clock;
      TerminalScreen screen(clock);
      VideoMemory video;
      video.setMonochrome(monochrome);
      for (int c = 1; c <= 80; ++c) video.setCell(0, 1, c, Cell{'0', cellAttribute});
      screen.show(video);
      screen.flush();
      [[maybe_unused]] ssize_t n = ::write(1, kMark, std::string(kMark).size());
      video.setCell(0, 1, 1, Cell{static_cast<std::uint8_t>(character), cellAttribute});
      screen.flush();
      n = ::write(1, kMark, std::string(kMark).size());
    }
    _exit(0);
  }
  std::string all;
  char buffer[4096];
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 5000) <= 0) break;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    all.append(buffer, static_cast<std::size_t>(n));
  }
  close(master);
  waitpid(pid, nullptr, 0);
  const auto first = all.find(kMark);
  if (first == std::string::npos) return "no mark in: " + all;
  const auto from = first + std::string(kMark).size();
  const auto second = all.find(kMark, from);
  return all.substr(from, second == std::string::npos ? std::string::npos : second - from);
}

TEST(TerminalScreenTest, ChangedCellInTheTerminalsOwnColoursSendsNoColourChange) {
  const std::string sent = bytesOfOneChange(attribute(7, 0), '5');
  EXPECT_NE(sent.find('5'), std::string::npos) << sent;
  EXPECT_FALSE(setsColours(sent)) << sent;
}

TEST(TerminalScreenTest, ChangedCellInOtherColoursStillSetsThem) {
  const std::string sent = bytesOfOneChange(attribute(14, 1), '5');
  EXPECT_NE(sent.find('5'), std::string::npos) << sent;
  EXPECT_TRUE(setsColours(sent)) << sent;
}

// An ESC typed straight after the Enter of a question is still in the key decoder's escape wait
// when the command's first key poll comes. That poll settles it (the rest of the wait, no more)
// rather than answer "no key": an ESC typed ahead of a block load halts it before entry 1.
TEST(TerminalScreenTest, KeyPollSettlesALoneEscapeStillInItsWait) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    std::string result;
    {
      LinuxClock clock;
      TerminalScreen screen(clock);
      [[maybe_unused]] ssize_t n = ::write(1, kMark, std::string(kMark).size());
      pollfd input{0, POLLIN, 0};
      if (poll(&input, 1, 10000) == 1) {
        std::optional<std::string> first = screen.takeKey();
        std::optional<std::string> second = screen.takeKey();
        auto shown = [](const std::optional<std::string>& key) {
          return !key ? std::string("none") : *key == "\x1b" ? std::string("ESC") : "other";
        };
        result = "[" + shown(first) + "," + shown(second) + "]";
      }
    }
    [[maybe_unused]] ssize_t n = ::write(1, result.data(), result.size());
    _exit(0);
  }
  std::string all;
  char buffer[4096];
  bool sent = false;
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 10000) <= 0) break;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    all.append(buffer, static_cast<std::size_t>(n));
    if (!sent && all.find(kMark) != std::string::npos) {
      ASSERT_EQ(::write(master, "\r\x1b", 2), 2);  // Enter, then at once ESC
      sent = true;
    }
  }
  close(master);
  waitpid(pid, nullptr, 0);
  ASSERT_TRUE(sent) << all;
  // Enter first, and the ESC at the very next poll.
  EXPECT_NE(all.find("[other,ESC]"), std::string::npos) << all;
}

TEST(TerminalScreenTest, MonochromeAttributesAreDrawnWithoutColour) {
  struct Case {
    std::uint8_t attribute;
    int wanted;  // the SGR parameter that must be there; 0 for none
  } cases[] = {{0x01, 4}, {0x70, 7}, {0x0F, 1}, {0x07, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.attribute));
    const std::string sent = bytesOfOneChange(c.attribute, '5', true);
    EXPECT_NE(sent.find('5'), std::string::npos) << sent;
    bool wanted = c.wanted == 0;
    for (const std::vector<int>& params : sgrParameters(sent)) {
      for (std::size_t i = 0; i < params.size(); ++i) {
        const int p = params[i];
        // The screen's one pair, light grey on black (37, 40), or the terminal's own (39, 49).
        const bool colour = ((p >= 30 && p <= 48) || (p >= 90 && p <= 107)) && p != 37 && p != 39 &&
                            p != 40 && p != 49;
        EXPECT_FALSE(colour) << "a colour: " << p;
        wanted = wanted || p == c.wanted;
      }
    }
    EXPECT_TRUE(wanted) << "no SGR " << c.wanted;
  }
  // A blank cell shows nothing of its character.
  const std::string blank = bytesOfOneChange(0x00, '5', true);
  EXPECT_EQ(blank.find('5'), std::string::npos);
}

// The terminal goes away without a SIGHUP reaching the program (a shell that traps it): the wait
// for a key ends the run as a hang-up would, rather than sleeping for ever.
TEST(TerminalScreenTest, AKeyboardThatHangsUpEndsTheWait) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    alarm(10);  // a wait that never ends dies of SIGALRM
    LinuxClock clock;
    int status = 1;
    try {
      TerminalScreen screen(clock);
      PollSleeper sleeper(clock);
      PollPoint poll(clock, sleeper);
      signal(SIGHUP, SIG_IGN);
      poll.addSource(screen);
      [[maybe_unused]] ssize_t n = ::write(1, kMark, std::string(kMark).size());
      for (;;) {
        if (screen.takeKey()) continue;
        poll.wait(kNoDeadline);
      }
    } catch (const TerminationRequested& request) {
      status = request.signal() == SIGHUP ? 7 : 8;
    }
    _exit(status);
  }
  // Once the screen is up, the terminal goes away.
  std::string all;
  char buffer[4096];
  while (all.find(kMark) == std::string::npos) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 5000) <= 0) break;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    all.append(buffer, static_cast<std::size_t>(n));
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

// Reads what the terminal is sent until `until` shows up or a second passes without output.
std::string readUntil(int master, std::string& all, const std::string& until) {
  char buffer[4096];
  while (all.find(until) == std::string::npos) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 1000) <= 0) break;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    all.append(buffer, static_cast<std::size_t>(n));
  }
  return all;
}

// The screen as the program runs it, made in a child on a pseudo-terminal: drawn before every
// sleep of the poll point, its keyboard one of the poll point's sources.
struct RunningScreen {
  RunningScreen() {
    screen.show(video);
    sleeper.addPreSleepHook([this] { screen.flush(); });
    poll.addSource(screen);
  }
  ~RunningScreen() { poll.removeSource(screen); }
  LinuxClock clock;
  TerminalScreen screen{clock};
  VideoMemory video;
  PollSleeper sleeper{clock};
  PollPoint poll{clock, sleeper};
};

// While the terminal is too small only the notice shows, so a key typed then would act blind: it
// is read and dropped with a bell. Once the terminal is large enough keys count again.
TEST(TerminalScreenTest, KeysTypedOnATooSmallTerminalAreDropped) {
  winsize size{};
  size.ws_row = 20;
  size.ws_col = 60;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    alarm(10);
    RunningScreen running;
    TerminalScreen& screen = running.screen;
    screen.flush();
    [[maybe_unused]] ssize_t n = ::write(1, kMark, std::string(kMark).size());
    for (;;) {
      if (auto key = screen.takeKey()) {
        const std::string said = "<<key " + *key + ">>";
        n = ::write(1, said.data(), said.size());
        if (*key == "X") _exit(0);
      }
      running.poll.wait(kNoDeadline);
    }
  }
  std::string all;
  readUntil(master, all, kMark);
  ASSERT_NE(all.find("at least 80 x 25"), std::string::npos) << all;
  const std::size_t typed = all.size();
  ASSERT_EQ(write(master, "W", 1), 1);
  readUntil(master, all, "\a");
  EXPECT_NE(all.find('\a', typed), std::string::npos) << "no bell for the dropped key";
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(master, TIOCSWINSZ, &size);
  readUntil(master, all, "\x1b[");  // the screen drawn again
  usleep(100 * 1000);
  ASSERT_EQ(write(master, "X", 1), 1);
  readUntil(master, all, "<<key X>>");
  EXPECT_NE(all.find("<<key X>>"), std::string::npos);
  EXPECT_EQ(all.find("<<key W>>"), std::string::npos) << "the key typed on the small terminal ran";
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A terminal of `rows` x `cols` as the screen starts on it: the screen asks for its size, the
// terminal grows to 25 x 80 when `honour` (the test resizes the pseudo-terminal as a terminal
// emulator would), the screen says whether it fits and is let go. Everything the terminal was
// sent, with the marks.
std::string startOnTerminal(unsigned short rows, unsigned short cols, bool honour) {
  winsize size{};
  size.ws_row = rows;
  size.ws_col = cols;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return "forkpty failed";
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    alarm(10);
    {
      RunningScreen running;
      // Long enough for the test to answer on a busy machine; the program waits 0.2 s.
      running.screen.askForScreenSize(running.poll, honour ? 5.0 : 0.2);
      running.screen.flush();
      const std::string said = running.screen.tooSmall() ? "<<small>>" : "<<fits>>";
      [[maybe_unused]] ssize_t n = ::write(1, said.data(), said.size());
    }
    [[maybe_unused]] ssize_t n = ::write(1, "<<end>>", 7);
    _exit(0);
  }
  std::string all;
  bool resized = false;
  char buffer[4096];
  while (all.find("<<end>>") == std::string::npos) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, 5000) <= 0) break;
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    all.append(buffer, static_cast<std::size_t>(n));
    if (honour && !resized && all.find("\x1b[8;") != std::string::npos) {
      size.ws_row = 25;
      size.ws_col = std::max<unsigned short>(cols, 80);
      ioctl(master, TIOCSWINSZ, &size);
      resized = true;
    }
  }
  close(master);
  waitpid(pid, nullptr, 0);
  return all;
}

// A terminal smaller than the screen is asked once to grow; one that does shows the screen and is
// asked back to its old size when the screen goes; one that does not shows the notice. A terminal
// large enough is asked nothing.
TEST(TerminalScreenTest, ASmallTerminalIsAskedToGrowAndGivenItsSizeBack) {
  struct Case {
    unsigned short rows, cols;
    bool honour;
    const char* ask;   // "" for none
    const char* back;  // after the screen is let go
    const char* said;
  } cases[] = {
      {24, 80, true, "\x1b[8;25;80t", "\x1b[8;24;80t", "<<fits>>"},
      {24, 80, false, "\x1b[8;25;80t", "\x1b[8;24;80t", "<<small>>"},
      {20, 120, true, "\x1b[8;25;120t", "\x1b[8;20;120t", "<<fits>>"},
      {30, 100, false, "", "", "<<fits>>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cols) + " x " + std::to_string(c.rows) +
                 (c.honour ? ", honoured" : ""));
    const std::string all = startOnTerminal(c.rows, c.cols, c.honour);
    const std::size_t said = all.find(c.said);
    ASSERT_NE(said, std::string::npos) << all;
    const std::size_t ask = all.find("\x1b[8;");
    if (*c.ask == 0) {
      EXPECT_EQ(ask, std::string::npos) << "asked though it fits";
      continue;
    }
    EXPECT_EQ(all.substr(ask, std::string(c.ask).size()), c.ask);
    EXPECT_LT(ask, said);
    EXPECT_EQ(all.find("\x1b[8;", ask + 1), all.find(c.back, said)) << "asked once, then back";
    EXPECT_NE(all.find(c.back, said), std::string::npos);
    EXPECT_EQ(all.find("at least 80 x 25") != std::string::npos, !c.honour) << all;
  }
}

}  // namespace
}  // namespace orvex
