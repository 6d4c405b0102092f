// The termios backend on pseudo-terminals: the port table, the line settings, exclusive use, the
// raw byte path, the outbound queue, the bounded close and a vanished adapter.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/error.h"
#include "platform/linux/pseudo_terminal.h"
#include "platform/linux/termios_port.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::string_literals;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads from the master side until `n` bytes came or `timeout` seconds passed.
std::string readMaster(int fd, std::size_t n, double timeout = 2.0) {
  std::string out;
  auto start = Clock::now();
  while (out.size() < n && secondsSince(start) < timeout) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    char chunk[4096];
    ssize_t got = ::read(fd, chunk, std::min(sizeof chunk, n - out.size()));
    if (got <= 0) break;
    out.append(chunk, static_cast<std::size_t>(got));
  }
  return out;
}

void writeMaster(int fd, const std::string& bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Pumps the device until `n` bytes are in the buffer or a second has passed.
void pumpUntil(SerialDevice& device, ReceiveBuffer& buffer, int n) {
  auto start = Clock::now();
  while (buffer.waiting() < n && secondsSince(start) < 1.0) {
    device.pump();
    if (buffer.waiting() < n) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::string allByteValues() {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
  return all;
}

// Remembers what was asked of the modem lines and still makes the real calls.
class RecordingLines : public ModemLines {
 public:
  bool set(int fd, bool raised) override {
    bool ok = ModemLines::set(fd, raised);
    calls.push_back({raised, fd >= 0, ok});
    return ok;
  }
  struct Call {
    bool raised;
    bool validFd;
    bool driverTookIt;
  };
  std::vector<Call> calls;
};

class SerialTermios : public ::testing::Test {
 protected:
  void SetUp() override {
    alarm(30);  // nothing here may block; a hang ends the run instead of stalling it
    char pattern[] = "/tmp/orvex-serial-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    pty_.linkAt(folder_ + "/COM1");
  }
  void TearDown() override {
    fs::remove_all(folder_);
    alarm(0);
  }

  TermiosPortConfig config() {
    TermiosPortConfig c;
    c.folder = folder_;
    c.fallback1 = folder_ + "/no-ttyS0";
    c.fallback2 = folder_ + "/no-ttyS1";
    c.modemLines = &lines_;
    return c;
  }

  std::string folder_;
  PseudoTerminal pty_;
  RecordingLines lines_;
  ReceiveBuffer buffer_;
};

void expectUnavailable(const std::function<void()>& open, const std::string& subjectPart) {
  try {
    open();
    ADD_FAILURE() << "opened, expected error 68";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.number(), errnum::DeviceUnavailable);
    EXPECT_NE(e.subject().find(subjectPart), std::string::npos) << e.subject();
  }
}

TEST_F(SerialTermios, TableResolvesLocalLinkThenFallbackElse68) {
  std::ofstream(folder_ + "/ttyS1-stand-in").put('x');
  TermiosPortConfig c = config();
  c.fallback2 = folder_ + "/ttyS1-stand-in";
  TermiosPortTable table(c);
  EXPECT_EQ(table.devicePath(1), folder_ + "/COM1");
  EXPECT_EQ(table.devicePath(2), folder_ + "/ttyS1-stand-in");

  fs::remove(folder_ + "/ttyS1-stand-in");
  struct Case {
    int port;
    const char* subject;
  };
  for (Case k : {Case{2, "COM2"}, Case{3, "COM3"}, Case{0, "COM0"}}) {
    SCOPED_TRACE(k.port);
    try {
      table.devicePath(k.port);
      ADD_FAILURE() << "resolved";
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.number(), errnum::DeviceUnavailable);
      EXPECT_EQ(e.subject(), k.subject);
    }
    expectUnavailable([&] { table.openPort(k.port, buffer_); }, k.subject);
  }
}

TEST_F(SerialTermios, DefaultTableLooksInTheCurrentFolder) {
  fs::path before = fs::current_path();
  fs::current_path(folder_);
  TermiosPortTable table;
  std::string path = table.devicePath(1);
  fs::current_path(before);
  EXPECT_EQ(fs::canonical(folder_ + "/" + path), fs::canonical(pty_.slavePath()));
}

TEST_F(SerialTermios, OpenFailuresNameThePortAndTheCause) {
  TermiosPortTable table(config());
  // A link left behind by an unplugged adapter is not quietly replaced by the fallback.
  fs::create_symlink(folder_ + "/ttyUSB9", folder_ + "/COM2");
  expectUnavailable([&] { table.openPort(2, buffer_); }, "is not there");
  fs::remove(folder_ + "/COM2");
  std::ofstream(folder_ + "/COM2") << "not a tty";
  expectUnavailable([&] { table.openPort(2, buffer_); }, "is not a serial port");
}

TEST_F(SerialTermios, OpenSetsRawLineAndRaisesModemLines) {
  TermiosPortTable table(config());
  auto device = table.openPort(1, buffer_);
  ASSERT_GE(device->descriptor(), 0);

  // The settings belong to the tty, so another descriptor on it sees what the device set.
  int probe = ::open(pty_.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(probe, 0);
  termios t{};
  ASSERT_EQ(tcgetattr(probe, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), B1200);
  EXPECT_EQ(cfgetispeed(&t), B1200);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
  EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ISTRIP | ICRNL | INLCR | IGNCR | BRKINT | IGNBRK), 0u);
  EXPECT_EQ(t.c_iflag & (INPCK | PARMRK), static_cast<tcflag_t>(INPCK | PARMRK));
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  int exclusive = 0;
  ASSERT_EQ(ioctl(probe, TIOCGEXCL, &exclusive), 0);
  EXPECT_NE(exclusive, 0);

  ASSERT_EQ(lines_.calls.size(), 1u);
  EXPECT_TRUE(lines_.calls[0].raised);
  EXPECT_TRUE(lines_.calls[0].validFd);

  device->close();
  EXPECT_EQ(device->descriptor(), -1);
  ASSERT_EQ(ioctl(probe, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0) << "the port stays barred to others after close";
  ::close(probe);
  ASSERT_EQ(lines_.calls.size(), 2u);
  EXPECT_FALSE(lines_.calls[1].raised);
  EXPECT_TRUE(lines_.calls[1].validFd);
  // A pty has no modem lines; the driver refuses and the port works all the same.
  EXPECT_FALSE(lines_.calls[0].driverTookIt);
}

TEST_F(SerialTermios, PortIsExclusiveAndFreeAgainAfterClose) {
  TermiosPortTable table(config());
  auto first = table.openPort(1, buffer_);
  ReceiveBuffer other;
  expectUnavailable([&] { table.openPort(1, other); },
                    pty_.slavePath() + " is in use by another program");
  first->close();
  auto again = table.openPort(1, other);
  EXPECT_GE(again->descriptor(), 0);
  again->close();

  // Another program holding the device (flock on its own descriptor) keeps us out too.
  int holder = ::open(pty_.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  expectUnavailable([&] { table.openPort(1, buffer_); }, "in use by another program");
  ::close(holder);
  EXPECT_NO_THROW(table.openPort(1, buffer_)->close());
}

TEST_F(SerialTermios, EveryByteValuePassesUnchangedBothWays) {
  TermiosPortTable table(config());
  auto device = table.openPort(1, buffer_);
  const std::string all = allByteValues();

  writeMaster(pty_.masterFd(), all + all);
  pumpUntil(*device, buffer_, 512);
  EXPECT_EQ(buffer_.take(512), all + all);

  device->write(all);
  device->write("\xFE\xFE\x28\x02\x03\xFD");
  EXPECT_EQ(readMaster(pty_.masterFd(), 262), all + "\xFE\xFE\x28\x02\x03\xFD");
  device->close();
}

TEST_F(SerialTermios, OpenDropsBytesSentBeforeIt) {
  writeMaster(pty_.masterFd(), "stale");
  TermiosPortTable table(config());
  auto device = table.openPort(1, buffer_);
  writeMaster(pty_.masterFd(), "new");
  pumpUntil(*device, buffer_, 3);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  device->pump();
  EXPECT_EQ(buffer_.take(100), "new");
}

// Writes chunks until the kernel stops taking bytes, so the rest of the last chunk waits in the
// device's queue.
std::string fillUntilQueued(SerialDevice& device, const TermiosDevice& termios,
                            std::size_t chunkSize = 4096) {
  std::string sent;
  for (int i = 0; termios.queuedBytes() == 0 && i < 100000; ++i) {
    std::string chunk(chunkSize, static_cast<char>('a' + i % 26));
    device.write(chunk);
    sent += chunk;
  }
  return sent;
}

TEST_F(SerialTermios, BytesTheKernelRefusesWaitInOrderForRoom) {
  TermiosPortTable table(config());
  auto device = table.openPort(1, buffer_);
  auto& termios = dynamic_cast<TermiosDevice&>(*device);
  EXPECT_EQ(device->pollEvents() & POLLOUT, 0);
  std::string sent = fillUntilQueued(*device, termios);
  ASSERT_GT(termios.queuedBytes(), 0u);
  EXPECT_NE(device->pollEvents() & POLLOUT, 0);
  device->write("END");  // returns at once behind the queue
  sent += "END";

  // Drain the master while the poll point would service the device.
  std::string got;
  auto start = Clock::now();
  while (got.size() < sent.size() && secondsSince(start) < 10) {
    got += readMaster(pty_.masterFd(), sent.size() - got.size(), 0.05);
    pollfd p{device->descriptor(), device->pollEvents(), 0};
    if (::poll(&p, 1, 0) > 0) device->service(p.revents);
  }
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent) << "bytes out of order or changed";
  EXPECT_EQ(termios.queuedBytes(), 0u);
  EXPECT_EQ(device->pollEvents() & POLLOUT, 0);
  device->close();
}

TEST_F(SerialTermios, CloseWaitsForQueuedBytesToGoOut) {
  TermiosPortTable table(config());
  auto device = table.openPort(1, buffer_);
  auto& termios = dynamic_cast<TermiosDevice&>(*device);
  std::string sent = fillUntilQueued(*device, termios);
  ASSERT_GT(termios.queuedBytes(), 0u);

  std::string got;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    got = readMaster(pty_.masterFd(), sent.size(), 5);
  });
  device->close();
  reader.join();
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent);
}

TEST_F(SerialTermios, BytesWrittenJustBeforeCloseStillReachTheFarEnd) {
  // The status request closes and reopens the port right after its frames: a close must not
  // throw away what the radio has not read yet.
  TermiosPortTable table(config());
  const std::string frame = "\xFE\xFE\x28\x02\x05\x00\x05\x25\x14\xFD"s;
  for (int round = 0; round < 3; ++round) {
    auto device = table.openPort(1, buffer_);
    device->write(frame);
    device->close();
  }
  EXPECT_EQ(readMaster(pty_.masterFd(), 3 * frame.size()), frame + frame + frame);
}

TEST_F(SerialTermios, CloseGivesUpOnAStuckLineWithinItsBound) {
  TermiosPortTable table(config());
  auto device = table.openPort(1, buffer_);
  auto& termios = dynamic_cast<TermiosDevice&>(*device);
  fillUntilQueued(*device, termios, 64);
  // Leave about a second's worth (at 1200 baud) in the queue; the master never reads.
  ASSERT_LE(termios.queuedBytes(), 64u);
  device->write(std::string(120 - termios.queuedBytes(), 'q'));
  double bound = termios.queuedBytes() / 120.0 + 1.0;

  auto start = Clock::now();
  device->close();
  double took = secondsSince(start);
  EXPECT_GE(took, bound - 0.2) << "did not wait for the bytes";
  EXPECT_LT(took, bound + 1.0) << "waited past its bound";
  EXPECT_EQ(device->descriptor(), -1);
}

TEST_F(SerialTermios, UnpluggedAdapterIsSeenOnceAndWritesRaise57) {
  struct Case {
    const char* what;
    bool throughPoll;
  };
  for (Case c : {Case{"pump", false}, Case{"poll and service", true}}) {
    SCOPED_TRACE(c.what);
    PseudoTerminal pty;
    pty.linkAt(folder_ + "/COM1");
    ReceiveBuffer buffer;
    TermiosPortTable table(config());
    auto device = table.openPort(1, buffer);
    pty.closeMaster();

    if (c.throughPoll) {
      pollfd p{device->descriptor(), device->pollEvents(), 0};
      ASSERT_EQ(::poll(&p, 1, 1000), 1);
      EXPECT_NE(p.revents & (POLLHUP | POLLERR), 0);
      device->service(p.revents);
    } else {
      device->pump();
    }
    EXPECT_TRUE(buffer.lost());
    EXPECT_EQ(device->descriptor(), -1) << "a gone adapter must not be polled again";
    try {
      device->write("x");
      ADD_FAILURE() << "write on a lost line went through";
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.number(), errnum::DeviceIoError);
      EXPECT_EQ(e.subject(), "COM1");
    }
    device->pump();
    device->service(POLLIN);
    auto start = Clock::now();
    device->close();
    EXPECT_LT(secondsSince(start), 0.5);
  }
}

}  // namespace
}  // namespace orvex
