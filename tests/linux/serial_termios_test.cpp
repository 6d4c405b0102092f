// The termios backend on pseudo-terminals: the port table, the line settings and a driver that
// does not keep them, exclusive use, a port this user may not open, the raw byte path, the
// outbound queue, the bounded close and a vanished adapter.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/error.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/poll_sleeper.h"
#include "platform/linux/process_signals.h"
#include "platform/linux/pseudo_terminal.h"
#include "platform/linux/termios_port.h"
#include "platform/serial.h"
#include "platform/virtual/virtual_clock.h"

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
    termios t{};
    bool canonical = tcgetattr(fd, &t) == 0 && (t.c_lflag & ICANON) != 0;
    calls.push_back({raised, fd >= 0, ok, canonical});
    return ok;
  }
  struct Call {
    bool raised;
    bool validFd;
    bool driverTookIt;
    bool canonicalAtCall;  // the port's own settings were already back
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
  LinuxClock clock_;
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

TEST_F(SerialTermios, DefaultTableLooksInTheCurrentFolder) {
  fs::path before = fs::current_path();
  fs::current_path(folder_);
  TermiosPortTable table(clock_);
  std::string path = table.devicePath(1);
  fs::current_path(before);
  EXPECT_EQ(fs::canonical(folder_ + "/" + path), fs::canonical(pty_.slavePath()));
}

// What a port stands for, as a report names it: a link with the device it leads to, a fallback
// device as it is, nothing for a port with no device.
TEST_F(SerialTermios, DeviceNameSaysWhatThePortOpens) {
  TermiosPortConfig config = this->config();
  config.fallback2 = pty_.slavePath();
  bool uart = true;
  config.hasUart = [&](const std::string&) { return uart; };
  TermiosPortTable table(clock_, config);
  EXPECT_EQ(table.deviceName(1),
            folder_ + "/COM1 (" + fs::canonical(pty_.slavePath()).string() + ")");
  EXPECT_EQ(table.deviceName(2), pty_.slavePath());
  uart = false;
  EXPECT_EQ(table.deviceName(2), "");
  EXPECT_EQ(table.deviceName(3), "");
}

TEST_F(SerialTermios, OpenFailuresNameThePortAndTheCause) {
  struct Case {
    const char* what;
    std::function<void(const std::string& com2)> make;
    const char* cause;
  };
  const Case cases[] = {
      // A link left behind by an unplugged adapter is not quietly replaced by the fallback.
      {"dangling link",
       [&](const std::string& com2) { fs::create_symlink(folder_ + "/ttyUSB9", com2); },
       "/ttyUSB9 is not there"},
      {"plain file", [](const std::string& com2) { std::ofstream(com2) << "not a tty"; },
       "/COM2 is not a serial port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string com2 = folder_ + "/COM2";
    c.make(com2);
    TermiosPortConfig config = this->config();
    config.hasUart = [](const std::string&) { return true; };  // the fallback would open
    config.fallback2 = pty_.slavePath();
    TermiosPortTable table(clock_, config);
    EXPECT_EQ(table.devicePath(2), com2);
    expectUnavailable([&] { table.openPort(2, buffer_); }, std::string("COM2 (") + folder_);
    expectUnavailable([&] { table.openPort(2, buffer_); }, c.cause);
    fs::remove(com2);
  }
}

TEST_F(SerialTermios, OpenSetsRawLineAndRaisesModemLines) {
  TermiosPortTable table(clock_, config());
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
  TermiosPortTable table(clock_, config());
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

  // So does one that asked for exclusive use alone (TIOCEXCL), which root could open past.
  holder = ::open(pty_.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(ioctl(holder, TIOCEXCL), 0);
  expectUnavailable([&] { table.openPort(1, buffer_); }, "in use by another program");
  int exclusive = 0;
  ASSERT_EQ(ioctl(holder, TIOCGEXCL, &exclusive), 0);
  EXPECT_NE(exclusive, 0) << "the refused open lifted the other program's bar";
  ASSERT_EQ(ioctl(holder, TIOCNXCL), 0);
  ::close(holder);
  EXPECT_NO_THROW(table.openPort(1, buffer_)->close());
}

TEST_F(SerialTermios, EveryByteValuePassesUnchangedBothWays) {
  TermiosPortTable table(clock_, config());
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
  TermiosPortTable table(clock_, config());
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
  TermiosPortTable table(clock_, config());
  auto device = table.openPort(1, buffer_);
  auto& termios = dynamic_cast<TermiosDevice&>(*device);
  EXPECT_EQ(device->pollEvents() & readiness::Writable, 0);
  std::string sent = fillUntilQueued(*device, termios);
  ASSERT_GT(termios.queuedBytes(), 0u);
  EXPECT_NE(device->pollEvents() & readiness::Writable, 0);
  device->write("END");  // returns at once behind the queue
  sent += "END";

  // Drain the master while the poll point would service the device.
  std::string got;
  auto start = Clock::now();
  while (got.size() < sent.size() && secondsSince(start) < 10) {
    got += readMaster(pty_.masterFd(), sent.size() - got.size(), 0.05);
    pollfd p{device->descriptor(), PollSleeper::pollEventsFor(device->pollEvents()), 0};
    if (::poll(&p, 1, 0) > 0) device->service(PollSleeper::readinessOf(p.revents));
  }
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent) << "bytes out of order or changed";
  EXPECT_EQ(termios.queuedBytes(), 0u);
  EXPECT_EQ(device->pollEvents() & readiness::Writable, 0);
  device->close();
}

TEST_F(SerialTermios, BytesWrittenJustBeforeCloseStillReachTheFarEnd) {
  // The status request closes and reopens the port right after its frames: a close must not
  // throw away what the radio has not read yet.
  TermiosPortTable table(clock_, config());
  const std::string frame = "\xFE\xFE\x28\x02\x05\x00\x05\x25\x14\xFD"s;
  for (int round = 0; round < 3; ++round) {
    auto device = table.openPort(1, buffer_);
    device->write(frame);
    device->close();
  }
  EXPECT_EQ(readMaster(pty_.masterFd(), 3 * frame.size()), frame + frame + frame);
}

// ---- closing through the channel: the wait for written bytes is the poll point's

// Hands the channel the table's devices and keeps a look at the last one.
class PeekingTable : public SerialPortTable {
 public:
  explicit PeekingTable(SerialPortTable& table) : table_(table) {}
  std::unique_ptr<SerialDevice> openPort(int port, ReceiveBuffer& buffer) override {
    auto device = table_.openPort(port, buffer);
    last = dynamic_cast<TermiosDevice*>(device.get());
    return device;
  }
  TermiosDevice* last = nullptr;

 private:
  SerialPortTable& table_;
};

// Sleeps by moving a virtual clock to the deadline, noting each one.
class SteppingSleeper : public Sleeper {
 public:
  explicit SteppingSleeper(VirtualClock& clock) : clock_(clock) {}
  void sleep(std::vector<WakeSource*>& sources, double deadline, bool) override {
    deadlines.push_back(deadline);
    clock_.advanceTo(deadline);
    for (WakeSource* source : sources) source->service(0);
  }
  std::vector<double> deadlines;

 private:
  VirtualClock& clock_;
};

// Fills the kernel's buffer and leaves about half a second's worth at 1200 baud (60 bytes) in the
// device's own queue; returns every byte written.
std::string queueHalfASecond(SerialChannel& channel, const TermiosDevice& device) {
  std::string sent;
  for (int i = 0; device.queuedBytes() == 0 && i < 100000; ++i) {
    sent += std::string(64, static_cast<char>('a' + i % 26));
    channel.write(std::string_view(sent).substr(sent.size() - 64));
  }
  if (device.queuedBytes() < 60) {
    std::string more(60 - device.queuedBytes(), 'q');
    channel.write(more);
    sent += more;
  }
  return sent;
}

TEST_F(SerialTermios, CloseWaitsOnTheGivenClockForTheWrittenBytesAtLineSpeed) {
  VirtualClock clock;
  clock.advanceTo(500);
  SteppingSleeper sleeper(clock);
  PollPoint pollPoint(clock, sleeper);
  TermiosPortTable termios(clock, config());
  PeekingTable table(termios);
  SerialChannel channel(table, pollPoint);
  channel.open("COM1:1200,N,8,1,CS,DS");
  ASSERT_NE(table.last, nullptr);
  const std::size_t written = queueHalfASecond(channel, *table.last).size();
  ASSERT_GT(table.last->queuedBytes(), 0u);
  sleeper.deadlines.clear();

  auto start = Clock::now();
  channel.close();
  EXPECT_LT(secondsSince(start), 0.2) << "the device slept by itself";
  // Ten bits a byte at 1200 baud for every byte written, however fast the pty took them: no
  // byte leaves a 1200-baud line sooner.
  ASSERT_EQ(sleeper.deadlines.size(), 1u);
  EXPECT_NEAR(sleeper.deadlines[0], 500 + written / 120.0, 1e-6);
  EXPECT_NEAR(clock.now(), 500 + written / 120.0, 1e-6);
  EXPECT_FALSE(channel.isOpen());
}

class SerialTermiosRealTime : public SerialTermios {
 protected:
  PollSleeper sleeper_{clock_};
  PollPoint pollPoint_{clock_, sleeper_};
};

// A fast line, so that the pty's whole buffer is through it in a second or two: close waits for
// every written byte at the line's speed. `open` gives the channel opened on such a port.
constexpr int kFastBaud = 115200;

struct FastLine {
  FastLine(orvex::Clock& clock, TermiosPortConfig config, PollPoint& pollPoint)
      : termios(clock, fast(std::move(config))), table(termios), channel(table, pollPoint) {
    channel.open("COM1:1200,N,8,1,CS,DS");
  }
  static TermiosPortConfig fast(TermiosPortConfig config) {
    config.line.baud = kFastBaud;
    return config;
  }
  TermiosPortTable termios;
  PeekingTable table;
  SerialChannel channel;
};

TEST_F(SerialTermiosRealTime, QueuedBytesGoOutWhileCloseWaits) {
  FastLine line(clock_, config(), pollPoint_);
  SerialChannel& channel = line.channel;
  PeekingTable& table = line.table;
  // The far end reads only after the close has begun.
  const std::string sent = queueHalfASecond(channel, *table.last);

  std::string got;
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    got = readMaster(pty_.masterFd(), sent.size(), 5);
  });
  channel.close();
  reader.join();
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent);
}

TEST_F(SerialTermiosRealTime, CloseGivesUpOnAStuckLineWithinItsBound) {
  FastLine line(clock_, config(), pollPoint_);
  SerialChannel& channel = line.channel;
  PeekingTable& table = line.table;
  // The master never reads: what is queued cannot go, and the wait ends when every written byte
  // would have been through the line at its speed.
  const double bound = queueHalfASecond(channel, *table.last).size() * 10.0 / kFastBaud;

  auto start = Clock::now();
  channel.close();
  double took = secondsSince(start);
  EXPECT_GE(took, bound - 0.05) << "did not wait for the bytes";
  EXPECT_LT(took, bound + 0.5) << "waited past its bound";
  EXPECT_FALSE(channel.isOpen());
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
    TermiosPortTable table(clock_, config());
    auto device = table.openPort(1, buffer);
    pty.closeMaster();

    if (c.throughPoll) {
      pollfd p{device->descriptor(), PollSleeper::pollEventsFor(device->pollEvents()), 0};
      ASSERT_EQ(::poll(&p, 1, 1000), 1);
      EXPECT_NE(p.revents & (POLLHUP | POLLERR), 0);
      device->service(PollSleeper::readinessOf(p.revents));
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
    device->service(readiness::Readable);
    auto start = Clock::now();
    device->close();
    EXPECT_LT(secondsSince(start), 0.5);
  }
}

// ---- the port's own settings

// Settings another program might have left on the port: a login line at 9600 baud.
termios giveOwnSettings(int fd) {
  termios t{};
  EXPECT_EQ(tcgetattr(fd, &t), 0);
  t.c_iflag |= ICRNL | IXON;
  t.c_oflag |= OPOST | ONLCR;
  t.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
  t.c_cc[VMIN] = 4;
  cfsetispeed(&t, B9600);
  cfsetospeed(&t, B9600);
  EXPECT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
  EXPECT_EQ(tcgetattr(fd, &t), 0);  // what the driver kept of them
  return t;
}

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc) &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

TEST_F(SerialTermios, ThePortGetsItsOwnSettingsBackWhenLetGo) {
  struct Case {
    const char* how;
    std::function<void(std::unique_ptr<SerialDevice>&)> letGo;
  };
  const Case cases[] = {
      {"close", [](std::unique_ptr<SerialDevice>& d) { d->close(); }},
      {"destroyed while open", [](std::unique_ptr<SerialDevice>& d) { d.reset(); }},
  };
  TermiosPortTable table(clock_, config());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    int probe = ::open(pty_.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(probe, 0);
    const termios before = giveOwnSettings(probe);
    lines_.calls.clear();

    auto device = table.openPort(1, buffer_);
    termios during{};
    ASSERT_EQ(tcgetattr(probe, &during), 0);
    EXPECT_EQ(during.c_lflag & ICANON, 0u) << "the line was not made raw";
    device->write("\xFE\xFE\x28\x02\x03\xFD");
    c.letGo(device);

    termios after{};
    ASSERT_EQ(tcgetattr(probe, &after), 0);
    EXPECT_TRUE(sameSettings(before, after)) << "the port keeps the program's settings";
    ASSERT_EQ(lines_.calls.size(), 2u);
    EXPECT_FALSE(lines_.calls[1].raised);
    EXPECT_FALSE(lines_.calls[1].canonicalAtCall) << "settings put back before DTR and RTS fell";
    ::close(probe);
  }
}

// A driver that keeps some of its own line settings whatever it is asked, as a USB adapter that
// cannot run at a rate does: while the raw settings are in force, a read reports them changed by
// `keep`.
class StubbornDriver : public LineSettings {
 public:
  std::function<void(termios&)> keep = [](termios&) {};
  bool apply(int fd, const termios& settings) override {
    ++applies;
    return LineSettings::apply(fd, settings);
  }
  bool read(int fd, termios& settings) override {
    if (!LineSettings::read(fd, settings)) return false;
    if (applies == 1) keep(settings);
    return true;
  }
  int applies = 0;
};

TEST_F(SerialTermios, ADeviceThatDoesNotTakeTheLineIsRefusedAndLeftAsItWas) {
  struct Case {
    const char* what;
    std::function<void(termios&)> keep;
    SerialOptions line;
    const char* taken;  // "": the port opens
  };
  const SerialOptions n81;
  const Case cases[] = {
      {"keeps its own speed",
       [](termios& t) {
         cfsetispeed(&t, B9600);
         cfsetospeed(&t, B9600);
       },
       n81, "1200 baud 8N1"},
      {"keeps seven data bits", [](termios& t) { t.c_cflag = (t.c_cflag & ~CSIZE) | CS7; }, n81,
       "1200 baud 8N1"},
      {"has one stop bit only", [](termios& t) { t.c_cflag &= ~CSTOPB; },
       SerialOptions{.stopBits = 2}, "1200 baud 8N2"},
      {"adds a parity bit", [](termios& t) { t.c_cflag |= PARENB; }, n81, "1200 baud 8N1"},
      // A pseudo-terminal itself takes any speed but forces eight bits and no parity.
      {"a pty asked for parity", [](termios&) {}, SerialOptions{.parity = 'E', .dataBits = 7},
       "1200 baud 7E1"},
      {"keeps a flag that is no part of the line", [](termios& t) { t.c_iflag |= IXON; }, n81, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int probe = ::open(pty_.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(probe, 0);
    const termios before = giveOwnSettings(probe);
    lines_.calls.clear();
    StubbornDriver driver;
    driver.keep = c.keep;
    TermiosPortConfig config = this->config();
    config.lineSettings = &driver;
    config.line = c.line;
    TermiosPortTable table(clock_, config);
    if (*c.taken == '\0') {
      auto device = table.openPort(1, buffer_);
      EXPECT_GE(device->descriptor(), 0);
      device->close();
    } else {
      expectUnavailable(
          [&] { table.openPort(1, buffer_); },
          "COM1 (" + fs::canonical(pty_.slavePath()).string() + ") did not take " + c.taken);
      EXPECT_TRUE(lines_.calls.empty()) << "DTR and RTS raised on a port not taken";
      int exclusive = 0;
      ASSERT_EQ(ioctl(probe, TIOCGEXCL, &exclusive), 0);
      EXPECT_EQ(exclusive, 0) << "the refused port stays barred to others";
    }
    termios after{};
    ASSERT_EQ(tcgetattr(probe, &after), 0);
    EXPECT_TRUE(sameSettings(before, after)) << "the port keeps what the driver took of ours";
    ::close(probe);
  }
}

// POSIX lets a driver report an input speed of 0 for one that follows the output's.
TEST_F(SerialTermios, AnInputSpeedOfZeroIsTheOutputSpeed) {
  StubbornDriver driver;
  driver.keep = [](termios& t) { cfsetispeed(&t, B0); };
  TermiosPortConfig config = this->config();
  config.lineSettings = &driver;
  TermiosPortTable table(clock_, config);
  EXPECT_NO_THROW(table.openPort(1, buffer_)->close());
}

// What a crash leaves of the serial line: the clean-up after the device's own compares the settings
// of the port with those it had before the open.
struct SettingsProbe {
  int fd = -1;
  termios before{};
} settingsProbe;

void reportSettings(void*) {
  termios now{};
  const bool back =
      tcgetattr(settingsProbe.fd, &now) == 0 && sameSettings(now, settingsProbe.before);
  const char* text = back ? "[serial settings back]" : "[serial settings left raw]";
  [[maybe_unused]] ssize_t n = ::write(2, text, std::char_traits<char>::length(text));
}

class SerialCrash : public SerialTermios, public ::testing::WithParamInterface<int> {};

TEST_P(SerialCrash, PutsTheLineBackAndDiesOfTheSignal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int sig = GetParam();
  EXPECT_EXIT(
      {
        settingsProbe.fd = ::open(pty_.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        settingsProbe.before = giveOwnSettings(settingsProbe.fd);
        installSignalHandlers();
        TermiosPortTable table(clock_, config());
        auto device = table.openPort(1, buffer_);
        addEmergencyCleanup(reportSettings, nullptr);
        raise(sig);
        std::exit(0);
      },
      testing::KilledBySignal(sig), "^\\[serial settings back\\]$");
}

INSTANTIATE_TEST_SUITE_P(CrashSignals, SerialCrash, testing::Values(SIGSEGV, SIGABRT),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

// ---- a port this user may not open

TEST(SerialAccessAdvice, NamesTheCauseAndTheWayPast) {
  const std::string device = "/dev/ttyUSB0";
  // The group as a plain text, so the table holds no strings to construct at run time.
  struct Access {
    const char* group;
    bool groupMayUse, userInGroup, sessionInGroup;
  };
  struct Case {
    const char* what;
    Access access;
    const char* advice;
  };
  const Case cases[] = {
      {"not in the group",
       {"dialout", true, false, false},
       "/dev/ttyUSB0: Permission denied; sudo adduser $USER dialout, then log in again"},
      {"joined after this login",
       {"dialout", true, true, false},
       "/dev/ttyUSB0: Permission denied; log in again to be in group dialout"},
      {"the device's own group",
       {"uucp", true, false, false},
       "/dev/ttyUSB0: Permission denied; sudo adduser $USER uucp, then log in again"},
      // Joining would not help: something else refuses.
      {"the session has the group", {"dialout", true, true, true}, ""},
      {"the group may not use it", {"dialout", false, false, false}, ""},
      {"owner unknown", {"", false, false, false}, ""},
  };
  for (const Case& c : cases) {
    const Access& a = c.access;
    EXPECT_EQ(accessAdvice(device, {a.group, a.groupMayUse, a.userInGroup, a.sessionInGroup}),
              c.advice)
        << c.what;
  }

  // A long name gives way at its start: the line fits a screen row with cause and fix whole.
  const std::string longName = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3D4-if00-port0";
  const std::string advice = accessAdvice(longName, {"dialout", true, false, false});
  EXPECT_EQ(advice.size(), 79u) << advice;
  EXPECT_EQ(advice.substr(0, 3), "...");
  EXPECT_NE(advice.find("-port0: Permission denied; sudo adduser $USER dialout, then log in again"),
            std::string::npos)
      << advice;
}

// As a user outside the group that owns the device (dropped to nobody in a child): error 68 with
// the cause, and the advice to join the group when the group may use the device.
TEST_F(SerialTermios, APortThisUserMayNotOpenSaysWhichGroupToJoin) {
  const passwd* nobody = getpwnam("nobody");
  const group* dialout = getgrnam("dialout");
  if (geteuid() != 0 || !nobody || !dialout)
    GTEST_SKIP() << "needs root, a nobody user and a dialout group";
  const std::string device = pty_.slavePath();
  // What the open raises in a child run as nobody: number, subject and advice, one a line.
  auto openAsNobody = [&] {
    int report[2];
    EXPECT_EQ(pipe(report), 0);
    const pid_t child = fork();
    if (child == 0) {
      ::close(report[0]);
      std::string text = "no drop";
      if (setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0 &&
          setuid(nobody->pw_uid) == 0) {
        TermiosPortConfig c = config();
        c.device1 = device;
        TermiosPortTable table(clock_, c);
        try {
          table.openPort(1, buffer_);
          text = "opened";
        } catch (const PlatformError& e) {
          text = std::to_string(e.number()) + "\n" + e.subject() + "\n" + e.advice();
        }
      }
      [[maybe_unused]] ssize_t n = ::write(report[1], text.data(), text.size());
      _exit(0);
    }
    ::close(report[1]);
    std::string text;
    char chunk[512];
    for (ssize_t n; (n = ::read(report[0], chunk, sizeof chunk)) > 0;)
      text.append(chunk, static_cast<std::size_t>(n));
    ::close(report[0]);
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    return text;
  };
  const std::string refused = "68\nCOM1 (" + device + ": Permission denied)\n";
  struct Case {
    mode_t mode;
    std::string advice;
  };
  const Case cases[] = {
      {0660, device + ": Permission denied; sudo adduser $USER dialout, then log in again"},
      {0640, ""},  // the group may not write to it either
      {0600, ""},
  };
  ASSERT_EQ(chown(device.c_str(), 0, dialout->gr_gid), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ASSERT_EQ(chmod(device.c_str(), c.mode), 0);
    EXPECT_EQ(openAsNobody(), refused + c.advice);
  }
}

// ---- where a port is

TEST_F(SerialTermios, EachPortIsTheLocalEntryElseAFallbackWithAUartElseNone) {
  std::ofstream(folder_ + "/ttyS1-stand-in").put('x');
  struct Case {
    const char* what;
    bool com2Link;  // a COM2 link (dangling) in the folder
    std::string fallback2;
    bool fallbackIsUart;
    std::string device2;  // "": error 68 naming COM2
  };
  const std::string standIn = folder_ + "/ttyS1-stand-in";
  const Case cases[] = {
      {"local link first", true, standIn, true, folder_ + "/COM2"},
      {"fallback with a UART", false, standIn, true, standIn},
      {"fallback with no UART", false, standIn, false, ""},
      {"no fallback", false, "", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.com2Link) fs::create_symlink(folder_ + "/ttyUSB9", folder_ + "/COM2");
    TermiosPortConfig config = this->config();
    config.fallback2 = c.fallback2;
    std::vector<std::string> asked;
    config.hasUart = [&](const std::string& path) {
      asked.push_back(path);
      return c.fallbackIsUart;
    };
    TermiosPortTable table(clock_, config);
    EXPECT_EQ(table.devicePath(1), folder_ + "/COM1");
    if (c.device2.empty()) {
      expectUnavailable([&] { table.openPort(2, buffer_); }, "COM2");
    } else {
      EXPECT_EQ(table.devicePath(2), c.device2);
    }
    // Only a fallback is checked for a UART, and only when there is no local entry.
    EXPECT_EQ(asked, c.com2Link || c.fallback2.empty() ? std::vector<std::string>{}
                                                       : std::vector<std::string>{standIn});
    fs::remove(folder_ + "/COM2");
  }
  for (int port : {0, 3}) {
    TermiosPortTable table(clock_, config());
    expectUnavailable([&] { table.openPort(port, buffer_); }, "COM" + std::to_string(port));
  }
}

TEST_F(SerialTermios, AFallbackThatIsNoUartIsNotUsed) {
  // Many machines have a /dev/ttyS0 with no hardware behind it; a pty is a tty that is no UART.
  PseudoTerminal notUart;
  std::ofstream(folder_ + "/file").put('x');
  for (const std::string& path : {notUart.slavePath(), folder_ + "/file", folder_ + "/none"})
    EXPECT_FALSE(uartPresent(path)) << path;

  fs::remove(folder_ + "/COM1");
  TermiosPortConfig c = config();
  c.fallback1 = notUart.slavePath();
  TermiosPortTable table(clock_, c);
  expectUnavailable([&] { table.openPort(1, buffer_); }, "COM1");
}

// A device named on a command line stands for port 1 whatever the folder holds, and is opened
// at the table's rate.
TEST_F(SerialTermios, ADeviceNamedOutrightIsPort1) {
  PseudoTerminal named;
  TermiosPortConfig c = config();
  c.device1 = named.slavePath();
  c.line.baud = 9600;
  TermiosPortTable table(clock_, c);
  EXPECT_EQ(table.devicePath(1), named.slavePath());  // not the folder's COM1
  expectUnavailable([&] { table.devicePath(2); }, "COM2");
  auto device = table.openPort(1, buffer_);
  termios t{};
  ASSERT_EQ(tcgetattr(device->descriptor(), &t), 0);
  EXPECT_EQ(cfgetospeed(&t), B9600);
  c.device1 = folder_ + "/ttyUSB7";
  TermiosPortTable missing(clock_, c);
  expectUnavailable([&] { missing.openPort(1, buffer_); }, folder_ + "/ttyUSB7 is not there");
}

TEST_F(SerialTermios, ALinkThatGoesAwayIsAnAbsentPortNotTheFallback) {
  PseudoTerminal fallback;
  TermiosPortConfig c = config();
  c.fallback1 = fallback.slavePath();
  c.hasUart = [](const std::string&) { return true; };
  TermiosPortTable table(clock_, c);
  fs::remove(folder_ + "/COM1");
  expectUnavailable([&] { table.openPort(1, buffer_); }, folder_ + "/COM1 is not there");
}

// Each open of port n looks again: the folder's COMn when it is there; else the machine's own
// port, but only when there was no COMn in the folder at the start and a UART is behind it; else
// error 68 naming the folder's COMn. A link made or gone while the program runs is seen at the
// next open, and a port the operator linked never turns into the machine's own.
TEST_F(SerialTermios, EveryOpenFollowsTheFolderButNeverFallsBackForALinkThatWent) {
  PseudoTerminal own1, own2, second;
  TermiosPortConfig c = config();
  c.fallback1 = own1.slavePath();
  c.fallback2 = own2.slavePath();
  c.hasUart = [](const std::string&) { return true; };
  TermiosPortTable table(clock_, c);
  const std::string com1 = folder_ + "/COM1", com2 = folder_ + "/COM2";
  struct Step {
    const char* what;
    std::function<void()> change;
    int port;
    std::string device;  // "": error 68 naming the folder's COMn
  };
  const Step steps[] = {
      {"no COM2 at the start: the machine's own", [] {}, 2, own2.slavePath()},
      {"COM2 linked later", [&] { second.linkAt(com2); }, 2, com2},
      {"COM2 gone again", [&] { fs::remove(com2); }, 2, own2.slavePath()},
      {"COM1 gone", [&] { fs::remove(com1); }, 1, ""},
      {"COM1 still gone", [] {}, 1, ""},
      {"COM1 back", [&] { pty_.linkAt(com1); }, 1, com1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    if (step.device.empty()) {
      std::string name = "COM" + std::to_string(step.port);
      expectUnavailable([&] { table.openPort(step.port, buffer_); },
                        name + " (" + folder_ + "/" + name + " is not there)");
    } else {
      EXPECT_EQ(table.devicePath(step.port), step.device);
      auto device = table.openPort(step.port, buffer_);
      EXPECT_GE(device->descriptor(), 0);
    }
  }
}

}  // namespace
}  // namespace orvex
