// What the real terminal is sent when a few cells change: the idle main screen redraws its clock
// every second, so a changed cell costs its character and a cursor move, not colour changes the
// terminal already has.
#include "platform/linux/terminal_screen.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/linux/linux_clock.h"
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

constexpr const char* kMark = "<<flushed>>";

// Runs a TerminalScreen on a pseudo-terminal: draws `video` once, writes a mark, changes the cell
// at row 1, column 1 to `character` and flushes again. Returns what the terminal got after the
// mark.
std::string bytesOfOneChange(std::uint8_t cellAttribute, char character) {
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

}  // namespace
}  // namespace orvex
