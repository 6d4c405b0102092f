#include "linkcheck/link_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/virtual/memory_files.h"
#include "support/radio_peer.h"
#include "virtual_port.h"

namespace orvex::linkcheck {
namespace {

using Args = std::vector<std::string>;

bool hasProfileFile(MemoryFiles& files) {
  try {
    files.readFile("ORVEX.RIG");
    return true;
  } catch (const PlatformError&) {
    return false;
  }
}

radio::RadioOptions radioAt(std::uint8_t address, int frequencyBytes, bool silent = false) {
  radio::RadioOptions options;
  options.address = address;
  options.frequencyBytes = frequencyBytes;
  options.silent = silent;
  return options;
}

TEST(Arguments, APortANameOrHelp) {
  EXPECT_EQ(parseArguments({}).port, "");
  EXPECT_EQ(parseArguments({"com2"}).port, "COM2");
  EXPECT_EQ(parseArguments({"/dev/ttyUSB0"}).port, "/dev/ttyUSB0");
  EXPECT_EQ(parseArguments({"./COM1"}).port, "./COM1");
  EXPECT_TRUE(parseArguments({"--help"}).help);
  EXPECT_TRUE(parseArguments({"-h"}).help);
  Arguments monitor = parseArguments({"--monitor", "COM2"});
  EXPECT_TRUE(monitor.monitor);
  EXPECT_EQ(monitor.port, "COM2");
  EXPECT_EQ(parseArguments({"--decode", "bus.txt"}).decodeFile, "bus.txt");
  EXPECT_EQ(parseArguments({"--decode=radio-frames.log"}).decodeFile, "radio-frames.log");
  for (const Args& refused : {Args{"--decode"}, Args{"--decode="}, Args{"--decode", "a", "COM1"},
                              Args{"--monitor", "--decode", "a"}}) {
    EXPECT_THROW(parseArguments(refused), ArgumentError) << refused.back();
  }
  for (const Args& refused : {Args{"COM3"}, Args{"COM0"}, Args{"ttyUSB0"}, Args{""},
                              Args{"COM1", "COM2"}, Args{"--port"}, Args{"-v"}}) {
    EXPECT_THROW(parseArguments(refused), ArgumentError) << refused[0];
  }
}

TEST(ChoosePort, ArgumentThenSettingsThenCom1) {
  struct Case {
    Args args;
    std::optional<std::string> settings;
    std::string name;
  } cases[] = {
      {{}, std::nullopt, "COM1"},
      {{}, "2,1,1,1,1\r\n", "COM2"},
      {{}, "1,2,1,1,1\r\n", "COM1"},
      {{}, "12,1,1,1,1\r\n", "COM2"},  // the program opens the last digit's port
      {{}, "3,1,1,1,1\r\n", "COM3"},   // which the port table then does not have
      {{}, "2,1\r\n", "COM1"},         // a short file
      {{"COM1"}, "2,1,1,1,1\r\n", "COM1"},
      {{"/dev/ttyUSB1"}, "2,1,1,1,1\r\n", "/dev/ttyUSB1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings.value_or("(no file)"));
    PortChoice choice = choosePort(parseArguments(c.args), c.settings);
    EXPECT_EQ(choice.name(), c.name);
    EXPECT_EQ(choice.number, c.name == "COM3" ? 3 : c.name == "COM2" ? 2 : 1);
  }
}

std::string bytesOf(const char* hex) { return bytesOfHex(hex).value(); }

TEST(EchoOf, PresentAbsentOrGarbled) {
  // The request went out to 28h; it was off the line at 2.0.
  struct Case {
    const char* name;
    std::vector<Arrival> arrivals;
    Echo want;
  } cases[] = {
      {"the request whole", {{2.0, bytesOf("FE FE 28 02 03 FD")}}, Echo::Present},
      {"the request late, among others",
       {{2.0, bytesOf("00 FE FE 00 28 00 00 05 25 14 FD")}, {2.5, bytesOf("FE FE 28 02 03 FD")}},
       Echo::Present},
      {"nothing", {}, Echo::Absent},
      {"only the radio's reply", {{2.01, bytesOf("FE FE 02 28 03 00 05 25 14 FD")}}, Echo::Absent},
      {"only a broadcast", {{2.0, bytesOf("FE FE 00 28 00 00 05 25 14 FD")}}, Echo::Absent},
      {"a byte changed", {{2.0, bytesOf("FE FE 28 02 07 FD")}}, Echo::Garbled},
      {"a byte lost", {{2.0, bytesOf("FE 28 02 03 FD")}}, Echo::Garbled},
      {"jam codes over it", {{2.0, bytesOf("FE FE 28 FC FC FC")}}, Echo::Garbled},
      {"a cut frame begun in time",
       {{2.0, bytesOf("FE FE 28")}, {2.5, bytesOf("02")}},
       Echo::Garbled},
      {"noise long after it is no echo", {{2.5, bytesOf("55 00")}}, Echo::Absent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(echoOf(splitBus(c.arrivals), 0x28, 0x03, 2.03), c.want);
  }
}

// The check on an in-memory line in virtual time, with a far end scripted per test.
class VirtualLinkCheck : public ::testing::Test, protected VirtualPort {
 protected:
  int run(PortHolder holder = {}, bool searchProfiles = false) {
    LinkCheck check(
        pollPoint_,
        [this](int) -> std::unique_ptr<SerialPortTable> {
          if (refusal) return std::make_unique<RefusingTable>(*refusal);
          return std::make_unique<SameTable>(ports_);
        },
        PortChoice{}, output(), holder);
    if (searchProfiles) check.searchProfiles();
    if (expected) check.expect(expected->first, expected->second);
    int status = check.run();
    finding = check.finding();
    return status;
  }
  // A port that does not open, for the reason given.
  struct RefusingTable : SerialPortTable {
    explicit RefusingTable(std::string why) : why(std::move(why)) {}
    std::unique_ptr<SerialDevice> openPort(int, ReceiveBuffer&) override {
      throw PlatformError(errnum::DeviceUnavailable, why);
    }
    std::string why;
  };
  std::optional<std::string> refusal;
  std::optional<Finding> finding;
  std::optional<std::pair<std::uint8_t, int>> expected;  // the folder profile's address and rate
};

// A port this user may not open: the cause, then the open's advice on a line of its own.
TEST_F(VirtualLinkCheck, APortThisUserMayNotOpenGetsTheAdvice) {
  const std::string advice =
      "/dev/ttyUSB0: Permission denied; sudo adduser $USER dialout, then log in again";
  line().setPresent(false);
  line().setOpenAdvice(advice);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"port COM1: error 68, COM1: Device unavailable", advice}));
}

TEST(PortErrorLines, TheCauseAsThePortIsNamedAndTheAdvice) {
  struct Case {
    const char* what;
    PortChoice port;
    PlatformError error;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"the table's port",
       PortChoice{2, ""},
       PlatformError(errnum::DeviceUnavailable, "COM2 (./COM2 is not there)"),
       {"port COM2: error 68, COM2 (./COM2 is not there): Device unavailable"}},
      {"a device named outright",
       PortChoice{1, "/dev/ttyUSB3"},
       PlatformError(
           errnum::DeviceUnavailable, "COM1 (/dev/ttyUSB3: Permission denied)",
           "/dev/ttyUSB3: Permission denied; sudo adduser $USER dialout, then log in again"),
       {"port /dev/ttyUSB3: error 68, /dev/ttyUSB3: Permission denied: Device unavailable",
        "/dev/ttyUSB3: Permission denied; sudo adduser $USER dialout, then log in again"}},
  };
  for (const Case& c : cases) EXPECT_EQ(portErrorLines(c.port, c.error), c.lines) << c.what;
}

// A converter that spoils the request's command byte on the way back; the radio still answers.
TEST_F(VirtualLinkCheck, AGarbledEchoIsSaidSo) {
  line().setEcho(false);
  std::string frame;
  FunctionPeer radio([&](std::uint8_t byte, double time, MemoryLine& l) {
    frame.push_back(static_cast<char>(byte));
    if (byte != 0xFD) return;
    std::string spoilt = frame;
    spoilt[4] = static_cast<char>(spoilt[4] | 0x40);
    l.transmit(spoilt, time - 6 * MemoryLine::kByteTime);
    if (frame == std::string("\xFE\xFE\x28\x02\x03\xFD", 6))
      l.transmit(std::string("\xFE\xFE\x02\x28\x03\x00\x05\x25\x14\xFD", 10), time + 0.01);
    if (frame == std::string("\xFE\xFE\x28\x02\x04\xFD", 6))
      l.transmit(std::string("\xFE\xFE\x02\x28\x04\x01\xFD", 7), time + 0.01);
    frame.clear();
  });
  line().setPeer(&radio);
  EXPECT_EQ(run(), 1);
  // The round trip: the request's 6 bytes at 1/120 s, the radio's 10 ms, the reply's 10 bytes.
  const std::vector<std::string> want = {
      "port COM1: opened at 1200 baud, 8N1",
      "echo: garbled (a collision, a bad line or a converter short of power)",
      "radio at 28h: 14250.5 KHz USB, round trip 143 ms",
      "bus: no collisions, no other controller",
  };
  EXPECT_EQ(lines, want);
}

// A radio that announces a turn of its dial while the check listens: said so after its answer.
TEST_F(VirtualLinkCheck, TransceiveFramesHeardAreReported) {
  RadioPeer radio;
  line().setPeer(&radio);
  radio.dialTurned(14251500, clock_.now() + 0.1, line());
  EXPECT_EQ(run(), 0);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[2].substr(0, 32), "radio at 28h: 14251.5 KHz USB, r");
  EXPECT_EQ(lines[3], "transceive: heard from 28h (the panel follows the radio's dial)");
}

// A radio that answers with no echo (a USB CI-V port with echo-back off) is a working link; the
// echo's absence is put down to that, not to a missing converter.
TEST_F(VirtualLinkCheck, ARadioAnsweringWithoutEchoIsAWorkingLink) {
  line().setEcho(false);
  RadioPeer radio;
  line().setPeer(&radio);
  EXPECT_EQ(run(), 0);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1],
            "echo: absent (echo-back off, as on many USB CI-V ports: orvex works without it)");
  EXPECT_EQ(lines[2].substr(0, 30), "radio at 28h: 14250.5 KHz USB,");
}

// A port another program holds: the holder is named on a line of its own, when it is known.
TEST_F(VirtualLinkCheck, APortInUseNamesItsHolder) {
  refusal = "COM1 (/dev/ttyUSB0 is in use by another program)";
  const std::string cause =
      "port COM1: error 68, COM1 (/dev/ttyUSB0 is in use by another program): Device unavailable";
  int asked = 0;
  EXPECT_EQ(run([&] { return ++asked, std::string("picocom (process 4242)"); }), 1);
  EXPECT_EQ(lines,
            (std::vector<std::string>{cause, "port COM1: in use by picocom (process 4242)"}));
  lines.clear();
  EXPECT_EQ(run([] { return std::string(); }), 1);
  EXPECT_EQ(lines, std::vector<std::string>{cause});
  // An absent port has no holder to ask for.
  refusal = "COM1 (/dev/ttyUSB0 is not there)";
  lines.clear();
  EXPECT_EQ(run([&] { return ++asked, std::string("picocom (process 4242)"); }), 1);
  EXPECT_EQ(lines.size(), 1u);
  EXPECT_EQ(asked, 1);
}

// Bytes with framing errors, as a radio at another rate sends, are noise, not a failure.
TEST_F(VirtualLinkCheck, BytesWithLineFaultsAreNoise) {
  for (double t : {0.1, 0.2, 0.3}) line().transmitFaulty(0x00, clock_.now() + t);
  EXPECT_EQ(run(), 1);
  const std::vector<std::string> want = {
      "port COM1: opened at 1200 baud, 8N1",
      "echo: present (a CI-V bus converter is connected and powered)",
      "radio at 28h: no answer",
      "heard: no frames from other addresses",
      "address: no radio answers at the 41 usual addresses",
      "noise: bytes that form no CI-V frame (a wrong rate or a bad line)",
      "rate: no radio answers at 300, 600, 2400, 4800, 9600 or 19200 baud",
      "bus: no collisions, no other controller",
  };
  EXPECT_EQ(lines, want);
}

TEST(Arguments, SaveProfileGoesWithTheCheckInAFolder) {
  Arguments a = parseArguments({"--save-profile", "-C", "station", "COM2"});
  EXPECT_TRUE(a.saveProfile);
  EXPECT_EQ(a.folder, "station");
  EXPECT_EQ(a.port, "COM2");
  EXPECT_EQ(parseArguments({}).folder, ".");
  for (const Args& refused : {Args{"-C"}, Args{"-C", ""}, Args{"--save-profile", "--monitor"},
                              Args{"--save-profile", "--decode", "bus.txt"}}) {
    EXPECT_THROW(parseArguments(refused), ArgumentError) << refused.back();
  }
}

TEST(SavedProfile, ARowWhenAddressLengthAndRateMatchElseTheFieldsFound) {
  struct Case {
    Finding finding;
    std::string line;
    bool fromTable;
  } cases[] = {
      {{0x28, 1200, 4}, "orvex\n", true},
      {{0x28, 1200, 5}, "ic725\n", true},
      {{0x04, 9600, 4}, "ic735 rate=9600\n", true},
      {{0x2C, 9600, 5}, "ic765 rate=9600\n", true},
      // The default allows 1200 only; the 726 too.
      {{0x28, 9600, 4},
       "address=28 rate=9600 bytes=4 channels=1-26 range=100-29999.99 rtty=yes model=3014\n",
       false},
      {{0x30, 4800, 5},
       "address=30 rate=4800 bytes=5 channels=1-26 range=100-29999.99 rtty=yes model=3014\n",
       false},
      {{0x2C, 1200, 4},
       "address=2C rate=1200 bytes=4 channels=1-26 range=100-29999.99 rtty=yes model=3014\n",
       false},
  };
  for (const Case& c : cases) {
    SavedProfile saved = savedProfileOf(c.finding);
    EXPECT_EQ(saved.line, c.line);
    EXPECT_EQ(saved.fromTable, c.fromTable) << c.line;
  }
}

TEST(SaveProfile, WritesTheFileOrNothingWhenNoRadioAnswered) {
  std::vector<std::string> out, err;
  auto into = [](std::vector<std::string>& v) {
    return [&v](const std::string& line) { v.push_back(line); };
  };
  MemoryFiles files;
  EXPECT_EQ(saveProfile(std::nullopt, files, into(out), into(err)), 1);
  EXPECT_FALSE(hasProfileFile(files));
  EXPECT_EQ(out.back(), "profile: no radio answered, ORVEX.RIG not written");

  EXPECT_EQ(saveProfile(Finding{0x2C, 9600, 5}, files, into(out), into(err)), 0);
  EXPECT_EQ(files.content("ORVEX.RIG"), "ic765 rate=9600\n");
  EXPECT_EQ(out.back(), "profile: ic765 rate=9600 written to ORVEX.RIG");

  out.clear();
  EXPECT_EQ(saveProfile(Finding{0x2C, 1200, 4}, files, into(out), into(err)), 0);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0],
            "profile: no known radio answers at 2Ch with 4-byte frequencies at 1200 baud: the "
            "channels, range, RTTY and model are the default's");

  files.inject("ORVEX.RIG", MemoryFiles::Op::Write, errnum::PermissionDenied);
  EXPECT_EQ(saveProfile(Finding{0x04, 1200, 4}, files, into(out), into(err)), 2);
  EXPECT_EQ(err.back(), "ORVEX.RIG: Permission denied, not written");
  EXPECT_EQ(files.content("ORVEX.RIG").substr(0, 11), "address=2C ") << "the old file stays";
}

// What the check found is the radio's address, the rate it answered at and its frequency length.
TEST_F(VirtualLinkCheck, FindsTheAddressAndFrequencyLengthOfTheRadio) {
  struct Case {
    std::uint8_t address;
    int bytes;
  } cases[] = {{0x28, 4}, {0x28, 5}, {0x04, 4}, {0x2C, 5}};
  for (const Case& c : cases) {
    RadioPeer radio(radioAt(c.address, c.bytes));
    line().setPeer(&radio);
    run({}, true);
    ASSERT_TRUE(finding) << int(c.address);
    EXPECT_EQ(finding->address, c.address);
    EXPECT_EQ(finding->frequencyBytes, c.bytes) << int(c.address);
    EXPECT_EQ(finding->rate, 1200);
  }
  RadioPeer silent(radioAt(0x28, 4, true));
  line().setPeer(&silent);
  run({}, true);
  EXPECT_FALSE(finding);
}

// The folder's profile names the radio the check asks first: one that answers there passes.
TEST_F(VirtualLinkCheck, TheRadioOfTheFolderProfileIsAskedFirst) {
  RadioPeer radio(radioAt(0x2C, 5));
  line().setPeer(&radio);
  expected = {{0x2C, 1200}};
  EXPECT_EQ(run(), 0);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2].substr(0, 30), "radio at 2Ch: 14250.5 KHz USB,");

  // At the profile's rate (the line in memory keeps the timing of 1200 baud, so only the open
  // is looked at here).
  lines.clear();
  expected = {{0x2C, 9600}};
  run();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "port COM1: opened at 9600 baud, 8N1");

  // Without the profile the radio at 2Ch is one to point at.
  lines.clear();
  expected.reset();
  EXPECT_EQ(run(), 1);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[2], "radio at 28h: no answer");
  EXPECT_EQ(lines[4], "address: a radio answers at 2Ch: set its CI-V address to 28h");
}

}  // namespace
}  // namespace orvex::linkcheck
