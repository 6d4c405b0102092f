#include "radio/model/radio_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>

namespace radio {
namespace {

std::string hex(const Bytes& bytes) {
  std::string out;
  char b[4];
  for (auto v : bytes) {
    std::snprintf(b, sizeof b, "%02X", v);
    if (!out.empty()) out += ' ';
    out += b;
  }
  return out;
}

Bytes fromHex(const std::string& text) {
  Bytes out;
  for (std::size_t i = 0; i < text.size(); i += 3) {
    out.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// Feeds bytes that all finish at `time` and returns what the radio sends back.
std::vector<Transmission> feed(RadioModel& model, const std::string& frame, double time = 1.0) {
  for (auto b : fromHex(frame)) model.hear(b, time);
  return model.takeTransmissions();
}

// The reply frames, joined, ignoring timing.
std::string replies(const std::vector<Transmission>& ts) {
  std::string out;
  for (const auto& t : ts) {
    if (!out.empty()) out += " | ";
    out += hex(t.bytes);
  }
  return out;
}

struct FrameCase {
  const char* name;
  const char* in;
  const char* out;  // "" when the radio stays quiet
  std::function<void(const RadioModel&)> check = nullptr;
};

// What ctest names a case by: its name, never the bytes of its pointers.
void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class RadioFrames : public ::testing::TestWithParam<FrameCase> {};

TEST_P(RadioFrames, AnswersAndCarriesOut) {
  const FrameCase& c = GetParam();
  RadioModel model;  // VFO A 14250.5 kHz USB, VFO B 7050 kHz LSB, no memories
  EXPECT_EQ(replies(feed(model, c.in)), c.out);
  if (c.check) c.check(model);
}

const FrameCase kFrameCases[] = {
    {"ReadFrequencyFourBytes", "FE FE 28 02 03 FD", "FE FE 02 28 03 00 05 25 14 FD"},
    {"RepliesGoToTheSender", "FE FE 28 E0 03 FD", "FE FE E0 28 03 00 05 25 14 FD"},
    {"ReadModeWithFilter", "FE FE 28 02 04 FD", "FE FE 02 28 04 01 01 FD"},
    {"SetFrequencyFourBytes", "FE FE 28 02 05 00 00 05 07 FD", "FE FE 02 28 FB FD",
     [](const RadioModel& m) { EXPECT_EQ(m.vfo(Vfo::A).hz, 7050000u); }},
    {"SetFrequencyFiveBytes", "FE FE 28 E0 05 90 99 99 29 00 FD", "FE FE E0 28 FB FD",
     [](const RadioModel& m) { EXPECT_EQ(m.vfo(Vfo::A).hz, 29999990u); }},
    {"SetFrequencyNotBcd", "FE FE 28 02 05 0A 00 05 07 FD", "FE FE 02 28 FA FD",
     [](const RadioModel& m) { EXPECT_EQ(m.vfo(Vfo::A).hz, 14250500u); }},
    {"SetFrequencyShort", "FE FE 28 02 05 00 05 07 FD", "FE FE 02 28 FA FD"},
    {"SetModeOneByte", "FE FE 28 02 06 03 FD", "FE FE 02 28 FB FD",
     [](const RadioModel& m) { EXPECT_EQ(m.vfo(Vfo::A).mode, 3); }},
    {"SetModeWithFilter", "FE FE 28 E0 06 05 02 FD", "FE FE E0 28 FB FD",
     [](const RadioModel& m) {
       EXPECT_EQ(m.vfo(Vfo::A).mode, 5);
       EXPECT_EQ(m.vfo(Vfo::A).filter, 2);
     }},
    {"SetModeUnknown", "FE FE 28 02 06 06 FD", "FE FE 02 28 FA FD",
     [](const RadioModel& m) { EXPECT_EQ(m.vfo(Vfo::A).mode, 1); }},
    {"SelectVfoB", "FE FE 28 02 07 01 FD", "FE FE 02 28 FB FD",
     [](const RadioModel& m) { EXPECT_EQ(m.activeVfo(), Vfo::B); }},
    {"SelectVfoUnknown", "FE FE 28 02 07 02 FD", "FE FE 02 28 FA FD",
     [](const RadioModel& m) { EXPECT_EQ(m.activeVfo(), Vfo::A); }},
    {"EqualiseVfos", "FE FE 28 E0 07 A0 FD", "FE FE E0 28 FB FD",
     [](const RadioModel& m) { EXPECT_EQ(m.vfo(Vfo::B), m.vfo(Vfo::A)); }},
    {"ExchangeVfos", "FE FE 28 E0 07 B0 FD", "FE FE E0 28 FB FD",
     [](const RadioModel& m) {
       EXPECT_EQ(m.vfo(Vfo::A).hz, 7050000u);
       EXPECT_EQ(m.vfo(Vfo::B).hz, 14250500u);
     }},
    {"SelectChannelStaysInVfoMode", "FE FE 28 02 08 26 FD", "FE FE 02 28 FB FD",
     [](const RadioModel& m) {
       EXPECT_EQ(m.selectedChannel(), 26);
       EXPECT_FALSE(m.memoryMode());
     }},
    {"SelectChannelTwoBytes", "FE FE 28 E0 08 00 12 FD", "FE FE E0 28 FB FD",
     [](const RadioModel& m) { EXPECT_EQ(m.selectedChannel(), 12); }},
    {"SelectChannelAbove26", "FE FE 28 02 08 27 FD", "FE FE 02 28 FA FD",
     [](const RadioModel& m) { EXPECT_EQ(m.selectedChannel(), 1); }},
    {"SelectChannelZero", "FE FE 28 02 08 00 FD", "FE FE 02 28 FA FD"},
    {"SelectChannelNotBcd", "FE FE 28 02 08 1A FD", "FE FE 02 28 FA FD"},
    {"MemoryMode", "FE FE 28 02 08 FD", "FE FE 02 28 FB FD",
     [](const RadioModel& m) { EXPECT_TRUE(m.memoryMode()); }},
    {"WriteVfoToMemory", "FE FE 28 02 09 FD", "FE FE 02 28 FB FD",
     [](const RadioModel& m) {
       ASSERT_TRUE(m.channel(1).has_value());
       EXPECT_EQ(*m.channel(1), m.vfo(Vfo::A));
     }},
    {"RecallEmptyChannel", "FE FE 28 02 0A FD", "FE FE 02 28 FA FD",
     [](const RadioModel& m) { EXPECT_EQ(m.vfo(Vfo::A).hz, 14250500u); }},
    {"ReadId", "FE FE 28 E0 19 00 FD", "FE FE E0 28 19 00 28 FD"},
    {"UnknownCommandRefused", "FE FE 28 E0 1A 03 FD", "FE FE E0 28 FA FD"},
    {"ReadWithDataRefused", "FE FE 28 02 03 00 FD", "FE FE 02 28 FA FD"},
    {"OtherAddressIgnored", "FE FE 30 02 05 00 00 05 07 FD", "",
     [](const RadioModel& m) {
       EXPECT_EQ(m.vfo(Vfo::A).hz, 14250500u);
       ASSERT_EQ(m.log().size(), 1u);
       EXPECT_FALSE(m.log()[0].forUs);
     }},
    {"BroadcastCarriedOutUnanswered", "FE FE 00 02 05 00 00 05 07 FD", "",
     [](const RadioModel& m) { EXPECT_EQ(m.vfo(Vfo::A).hz, 7050000u); }},
    {"OwnAddressAsSenderIgnored", "FE FE 28 28 03 FD", ""},
    {"NoiseBeforeFrame", "00 13 FE 55 FD FE FE 28 02 03 FD", "FE FE 02 28 03 00 05 25 14 FD"},
    {"ResyncOnPreambleInsideFrame", "FE FE 28 02 05 00 FE FE 28 02 04 FD",
     "FE FE 02 28 04 01 01 FD",
     [](const RadioModel& m) { EXPECT_EQ(m.vfo(Vfo::A).hz, 14250500u); }},
    {"RepeatedPreamble", "FE FE FE FE 28 02 04 FD", "FE FE 02 28 04 01 01 FD"},
    {"JammerVoidsFrame", "FE FE 28 FC 05 00 00 50 07 FD", "",
     [](const RadioModel& m) { EXPECT_EQ(m.vfo(Vfo::A).hz, 14250500u); }},
    {"JammerInDataIsNoFrequency", "FE FE 28 02 05 00 00 FC 05 07 FD", "FE FE 02 28 FA FD",
     [](const RadioModel& m) { EXPECT_EQ(m.vfo(Vfo::A).hz, 14250500u); }},
    {"LonePreambleSpoilsFrame", "FE FE 28 02 FE 03 FD", ""},
    {"TooShortFrameIgnored", "FE FE 28 02 FD", ""},
};

INSTANTIATE_TEST_SUITE_P(Commands, RadioFrames, ::testing::ValuesIn(kFrameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RadioModel, ReadBackFollowsSetters) {
  RadioModel model;
  feed(model, "FE FE 28 02 05 10 00 83 01 FD");
  feed(model, "FE FE 28 02 06 00 FD");
  EXPECT_EQ(replies(feed(model, "FE FE 28 02 03 FD")), "FE FE 02 28 03 10 00 83 01 FD");
  EXPECT_EQ(replies(feed(model, "FE FE 28 02 04 FD")), "FE FE 02 28 04 00 01 FD");
  // VFO B keeps its own setting and is what the radio reports once selected.
  feed(model, "FE FE 28 02 07 01 FD");
  EXPECT_EQ(replies(feed(model, "FE FE 28 02 03 FD")), "FE FE 02 28 03 00 00 05 07 FD");
  feed(model, "FE FE 28 02 07 00 FD");
  EXPECT_EQ(replies(feed(model, "FE FE 28 02 03 FD")), "FE FE 02 28 03 10 00 83 01 FD");
}

// The program's manual load: channel, frequency, mode, write; then recall and memory mode.
TEST(RadioModel, MemoryWriteRecallAndMemoryMode) {
  RadioModel model;
  feed(model, "FE FE 28 02 08 03 FD");
  feed(model, "FE FE 28 02 05 00 00 50 03 FD");
  feed(model, "FE FE 28 02 06 03 FD");
  EXPECT_EQ(replies(feed(model, "FE FE 28 02 09 FD")), "FE FE 02 28 FB FD");
  ASSERT_TRUE(model.channel(3).has_value());
  EXPECT_EQ(model.channel(3)->hz, 3500000u);
  EXPECT_EQ(model.channel(3)->mode, 3);

  feed(model, "FE FE 28 02 05 00 00 00 21 FD");
  EXPECT_EQ(replies(feed(model, "FE FE 28 02 0A FD")), "FE FE 02 28 FB FD");
  EXPECT_EQ(model.vfo(Vfo::A).hz, 3500000u);

  feed(model, "FE FE 28 02 05 00 00 00 21 FD");
  feed(model, "FE FE 28 02 08 FD");
  EXPECT_TRUE(model.memoryMode());
  EXPECT_EQ(replies(feed(model, "FE FE 28 02 03 FD")), "FE FE 02 28 03 00 00 50 03 FD");
  EXPECT_EQ(replies(feed(model, "FE FE 28 02 04 FD")), "FE FE 02 28 04 03 01 FD");

  // Tuning in memory mode changes the working frequency, not the channel, until written.
  feed(model, "FE FE 28 02 05 00 00 51 03 FD");
  EXPECT_EQ(model.working().hz, 3510000u);
  EXPECT_EQ(model.channel(3)->hz, 3500000u);
  EXPECT_EQ(model.vfo(Vfo::A).hz, 21000000u);
  feed(model, "FE FE 28 02 09 FD");
  EXPECT_EQ(model.channel(3)->hz, 3510000u);

  // An empty channel in memory mode shows what the VFO holds; back to VFO mode with 07.
  feed(model, "FE FE 28 02 08 04 FD");
  EXPECT_EQ(model.working().hz, 21000000u);
  EXPECT_EQ(replies(feed(model, "FE FE 28 02 07 FD")), "FE FE 02 28 FB FD");
  EXPECT_FALSE(model.memoryMode());
}

TEST(RadioModel, ClearMemory) {
  RadioModel model;
  model.setChannel(1, Setting{7000000, 3, 1});
  EXPECT_EQ(replies(feed(model, "FE FE 28 E0 0B FD")), "FE FE E0 28 FB FD");
  EXPECT_FALSE(model.channel(1).has_value());
  EXPECT_EQ(replies(feed(model, "FE FE 28 E0 0A FD")), "FE FE E0 28 FA FD");
}

TEST(RadioModel, LogsEveryFrameWithItsTime) {
  RadioModel model;
  feed(model, "FE FE 28 02 03 FD", 2.5);
  feed(model, "FE FE 44 02 03 FD", 3.0);
  ASSERT_EQ(model.log().size(), 2u);
  EXPECT_EQ(hex(model.log()[0].bytes), "FE FE 28 02 03 FD");
  EXPECT_DOUBLE_EQ(model.log()[0].time, 2.5);
  EXPECT_TRUE(model.log()[0].forUs);
  EXPECT_DOUBLE_EQ(model.log()[1].time, 3.0);
  EXPECT_FALSE(model.log()[1].forUs);
}

TEST(RadioModelOptions, ReplyDelayAndLateReads) {
  RadioOptions options;
  options.replyDelay = 0.05;
  options.lateBy = 0.4;
  RadioModel model(options);
  auto ack = feed(model, "FE FE 28 02 06 01 FD", 10.0);
  ASSERT_EQ(ack.size(), 1u);
  EXPECT_DOUBLE_EQ(ack[0].earliest, 10.05);
  auto read = feed(model, "FE FE 28 02 03 FD", 20.0);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_DOUBLE_EQ(read[0].earliest, 20.45);
}

TEST(RadioModelOptions, RepliesNeverOverlap) {
  RadioModel model;
  for (auto b : fromHex("FE FE 28 02 03 FD FE FE 28 02 04 FD")) model.hear(b, 1.0);
  auto ts = model.takeTransmissions();
  ASSERT_EQ(ts.size(), 2u);
  EXPECT_DOUBLE_EQ(ts[0].earliest, 1.01);
  EXPECT_NEAR(ts[1].earliest, 1.01 + 10 * kByteTime, 1e-9);
}

TEST(RadioModelOptions, SplitReplyHasAGap) {
  RadioOptions options;
  options.splitGap = 0.3;
  options.splitAfter = 5;
  RadioModel model(options);
  auto ts = feed(model, "FE FE 28 02 03 FD", 1.0);
  ASSERT_EQ(ts.size(), 2u);
  EXPECT_EQ(hex(ts[0].bytes), "FE FE 02 28 03");
  EXPECT_EQ(hex(ts[1].bytes), "00 05 25 14 FD");
  EXPECT_DOUBLE_EQ(ts[0].earliest, 1.01);
  EXPECT_NEAR(ts[1].earliest, 1.01 + 5 * kByteTime + 0.3, 1e-9);
}

// A held byte is counted from the reply's first preamble byte, past any noise ahead of it; the
// bus hands it and the bytes behind it over late without holding up the line.
TEST(RadioModelOptions, AHeldByteAndTheOnesBehindItComeLate) {
  RadioOptions options;
  options.garbage = {0x00, 0x55};
  options.holdAt = 9;  // the end byte of a frequency reply
  options.holdFor = 0.03;
  RadioModel model(options);
  auto ts = feed(model, "FE FE 28 02 03 FD", 1.0);
  ASSERT_EQ(ts.size(), 1u);
  EXPECT_EQ(ts[0].heldAt, 11u);
  EXPECT_EQ(ts[0].bytes[ts[0].heldAt], 0xFD);

  Bus bus;
  bus.send({1.0, fromHex("01 02 03 04"), 2, 0.03});
  bus.send({1.0, fromHex("05")});
  auto got = bus.takeUntil(10.0);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_NEAR(got[1].time, 1.0 + 2 * kByteTime, 1e-12);
  EXPECT_NEAR(got[2].time, 1.0 + 3 * kByteTime + 0.03, 1e-12);
  EXPECT_NEAR(got[3].time, 1.0 + 3 * kByteTime + 0.03, 1e-12) << "came with the held byte";
  EXPECT_NEAR(got[4].time, got[3].time, 1e-12) << "never ahead of the held ones";
  EXPECT_EQ(got[4].value, 0x05);

  // No hold past the end of the reply: a mode reply has 8 bytes.
  options.garbage.clear();
  options.holdAt = 8;
  RadioModel shortReply(options);
  EXPECT_EQ(feed(shortReply, "FE FE 28 02 04 FD").at(0).heldFor, 0);
}

TEST(RadioModelOptions, GarbageAheadOfReply) {
  RadioOptions options;
  options.garbage = {0x00, 0x55};
  RadioModel model(options);
  EXPECT_EQ(replies(feed(model, "FE FE 28 02 04 FD")), "00 55 FE FE 02 28 04 01 01 FD");
}

TEST(RadioModelOptions, ReplyForms) {
  RadioOptions options;
  options.frequencyBytes = 5;
  options.modeFilterByte = false;
  options.address = 0x5E;
  RadioModel model(options);
  EXPECT_EQ(replies(feed(model, "FE FE 5E 02 03 FD")), "FE FE 02 5E 03 00 05 25 14 00 FD");
  EXPECT_EQ(replies(feed(model, "FE FE 5E 02 04 FD")), "FE FE 02 5E 04 01 FD");
  EXPECT_EQ(replies(feed(model, "FE FE 28 02 04 FD")), "");
  options.frequencyBytes = 3;
  EXPECT_THROW(RadioModel{options}, std::invalid_argument);
}

TEST(RadioModelOptions, SilentCarriesOutButNeverAnswers) {
  RadioOptions options;
  options.silent = true;
  RadioModel model(options);
  EXPECT_EQ(replies(feed(model, "FE FE 28 02 05 00 00 05 07 FD")), "");
  EXPECT_EQ(replies(feed(model, "FE FE 28 02 03 FD")), "");
  model.dialTurned(7051000, 2.0);
  EXPECT_TRUE(model.takeTransmissions().empty());
  EXPECT_EQ(model.vfo(Vfo::A).hz, 7051000u);
}

TEST(RadioModelOptions, JamCodesInPlaceOfEveryAnswer) {
  RadioOptions options;
  options.jam = true;
  RadioModel model(options);
  auto read = feed(model, "FE FE 28 02 03 FD", 1.0);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(hex(read[0].bytes), "FC FC FC");
  EXPECT_DOUBLE_EQ(read[0].earliest, 1.01);
  EXPECT_EQ(replies(feed(model, "FE FE 28 02 06 03 FD")), "FC FC FC");
  EXPECT_EQ(replies(feed(model, "FE FE 44 02 03 FD")), "");  // not for it
}

TEST(RadioModelOptions, ALockedDialRefusesFrequencyAndModeButTakesTheRest) {
  RadioOptions options;
  options.locked = true;
  RadioModel model(options);
  const Setting before = model.vfo(Vfo::A);
  EXPECT_EQ(replies(feed(model, "FE FE 28 02 05 00 00 04 07 FD")), "FE FE 02 28 FA FD");
  EXPECT_EQ(replies(feed(model, "FE FE 28 02 06 03 FD")), "FE FE 02 28 FA FD");
  EXPECT_EQ(model.vfo(Vfo::A), before);
  // Reads and the other commands go on as ever.
  EXPECT_EQ(replies(feed(model, "FE FE 28 02 04 FD")), "FE FE 02 28 04 0" +
                                                           std::to_string(before.mode) + " 0" +
                                                           std::to_string(before.filter) + " FD");
  EXPECT_EQ(replies(feed(model, "FE FE 28 02 07 01 FD")), "FE FE 02 28 FB FD");
  EXPECT_EQ(model.activeVfo(), Vfo::B);
}

// What a UART at one rate makes of bytes sent at another: worked out bit by bit.
TEST(Reclock, BytesAtAnotherRate) {
  struct Case {
    const char* sent;
    int fromBaud, toBaud;
    const char* heard;
  } cases[] = {
      {"FE FE 28 02 03 FD", 1200, 1200, "FE FE 28 02 03 FD"},
      // Nine low bits at 1200 outlast a whole byte at 2400: 00 with a framing error.
      {"00", 1200, 2400, "00"},
      // Half as fast: bits 0 to 2 fall in the start and data bits, the rest in the stop bit.
      {"00", 2400, 1200, "F8"},
      // A start bit too short to be still low at the slower receiver's mid-bit.
      {"FF", 9600, 1200, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sent) + " " + std::to_string(c.fromBaud) + " -> " +
                 std::to_string(c.toBaud));
    EXPECT_EQ(hex(reclock(fromHex(c.sent), c.fromBaud, c.toBaud)), c.heard);
  }
}

// A radio set to 9600 baud does not understand a request made at 1200, nor the reverse.
TEST(Reclock, ARadioAtAnotherRateHearsNoFrame) {
  for (auto [from, to] : {std::pair{1200, 9600}, std::pair{9600, 1200}, std::pair{1200, 4800}}) {
    RadioModel model;
    Bytes heard = reclock(fromHex("FE FE 28 02 03 FD"), from, to);
    EXPECT_FALSE(heard.empty()) << from << " -> " << to;
    for (auto b : heard) model.hear(b, 1.0);
    EXPECT_TRUE(model.takeTransmissions().empty()) << from << " -> " << to << ": " << hex(heard);
    EXPECT_TRUE(model.log().empty()) << hex(heard);
  }
}

TEST(RadioModelOptions, DialTurnedBroadcasts) {
  RadioModel model;
  model.dialTurned(14251500, 4.0);
  auto ts = model.takeTransmissions();
  ASSERT_EQ(ts.size(), 1u);
  EXPECT_EQ(hex(ts[0].bytes), "FE FE 00 28 00 00 15 25 14 FD");
  EXPECT_DOUBLE_EQ(ts[0].earliest, 4.0);
  EXPECT_EQ(model.vfo(Vfo::A).hz, 14251500u);

  model.options().transceive = false;
  model.dialTurned(14252500, 5.0);
  EXPECT_TRUE(model.takeTransmissions().empty());
  EXPECT_EQ(replies(feed(model, "FE FE 28 02 03 FD")), "FE FE 02 28 03 00 25 25 14 FD");
}

TEST(Modes, NamesBothWays) {
  EXPECT_EQ(modeName(4), "RTTY");
  EXPECT_EQ(modeName(6), "?");
  EXPECT_EQ(modeFromName("rtty"), 4);
  EXPECT_EQ(modeFromName("FM"), 5);
  EXPECT_FALSE(modeFromName("FMN").has_value());
}

TEST(Bus, PacesTransmissionsOneAfterAnother) {
  Bus bus;
  bus.send({1.0, {0x01, 0x02, 0x03}});
  bus.send({1.01, {0x04}});  // asks to start while the first is still on the line
  EXPECT_NEAR(bus.nextArrival(), 1.0 + kByteTime, 1e-12);

  auto first = bus.takeUntil(1.0 + 2.5 * kByteTime);
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[1].value, 0x02);
  EXPECT_NEAR(first[1].time, 1.0 + 2 * kByteTime, 1e-12);

  auto rest = bus.takeUntil(10.0);
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_NEAR(rest[0].time, 1.0 + 3 * kByteTime, 1e-12);
  EXPECT_NEAR(rest[1].time, 1.0 + 4 * kByteTime, 1e-12);
  EXPECT_TRUE(bus.idle());
  EXPECT_TRUE(std::isinf(bus.nextArrival()));

  // A quiet line lets the next transmission start when it asks to.
  bus.send({20.0, {0x05}});
  EXPECT_NEAR(bus.nextArrival(), 20.0 + kByteTime, 1e-12);
}

TEST(Bus, EchoInterleavesByTime) {
  Bus bus;
  bus.echo(0xFE, 1.0);
  bus.send({1.0 - kByteTime, {0xAA}});  // done at exactly 1.0: the echo goes first on a tie
  bus.echo(0xFD, 1.5);
  auto got = bus.takeUntil(2.0);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].value, 0xFE);
  EXPECT_EQ(got[1].value, 0xAA);
  EXPECT_EQ(got[2].value, 0xFD);
}

// A whole frame handed over at once still crosses the line one byte after another, as at 1200
// baud: the echo comes back and the radio hears each byte only as it completes.
TEST(Bus, CarriesTheStationsBytesOneEveryByteTime) {
  Bus bus;
  const Bytes frame = fromHex("FE FE 28 02 03 FD");
  auto carried = bus.carry(frame, 1.0);
  ASSERT_EQ(carried.size(), frame.size());
  for (std::size_t i = 0; i < frame.size(); ++i) {
    EXPECT_EQ(carried[i].value, frame[i]);
    EXPECT_NEAR(carried[i].time, 1.0 + static_cast<double>(i + 1) * kByteTime, 1e-12) << i;
  }
  // Handed over while the frame is still going out, the next bytes follow it.
  auto next = bus.carry({0xAA}, 1.01);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_NEAR(next[0].time, 1.0 + 7 * kByteTime, 1e-12);

  EXPECT_NEAR(bus.nextArrival(), 1.0 + kByteTime, 1e-12);
  auto echoed = bus.takeUntil(1.0 + 3.5 * kByteTime);
  ASSERT_EQ(echoed.size(), 3u);
  EXPECT_EQ(hex({echoed[0].value, echoed[1].value, echoed[2].value}), "FE FE 28");
  auto rest = bus.takeUntil(2.0);
  ASSERT_EQ(rest.size(), 4u);
  EXPECT_EQ(rest.back().value, 0xAA);
  EXPECT_NEAR(rest.back().time, 1.0 + 7 * kByteTime, 1e-12);

  // On a quiet line the bytes start when handed over.
  EXPECT_NEAR(bus.carry({0x01}, 5.0).front().time, 5.0 + kByteTime, 1e-12);
}

// The radio does not talk over the station: what it has not got through waits until the
// station's bytes are, and nothing it sends starts while they are on the line.
TEST(Bus, TheRadioHoldsBackWhileTheStationTalks) {
  Bus bus;
  bus.send({1.0, {0xA1, 0xA2, 0xA3}});
  bus.carry(fromHex("FE FE 28 02 03 FD"), 1.0 + 1.5 * kByteTime);  // during the radio's 2nd byte
  const double stationDone = 1.0 + 7.5 * kByteTime;
  bus.send({1.0 + 3 * kByteTime, {0xA4}});
  auto got = bus.takeUntil(10.0);
  ASSERT_EQ(got.size(), 10u);
  std::vector<double> radioTimes;
  for (const TimedByte& b : got)
    if ((b.value & 0xF0) == 0xA0) radioTimes.push_back(b.time);
  ASSERT_EQ(radioTimes.size(), 4u);
  EXPECT_NEAR(radioTimes[0], 1.0 + kByteTime, 1e-9);  // through before the station began
  for (int i = 1; i < 4; ++i) EXPECT_NEAR(radioTimes[i], stationDone + i * kByteTime, 1e-9) << i;
  EXPECT_EQ(got[0].value, 0xA1);
  EXPECT_EQ(
      hex({got[1].value, got[2].value, got[3].value, got[4].value, got[5].value, got[6].value}),
      "FE FE 28 02 03 FD");
  EXPECT_EQ(hex({got[7].value, got[8].value, got[9].value}), "A2 A3 A4");
}

// Bytes due after the station's have gone out keep their time: only an overlap moves them.
TEST(Bus, ABytesDueLaterIsNotBroughtForwardByTheStation) {
  Bus bus;
  bus.send({2.0, {0xA1}});
  bus.carry(fromHex("FE FE 28 02 03 FD"), 1.0);
  auto got = bus.takeUntil(10.0);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().value, 0xA1);
  EXPECT_NEAR(got.back().time, 2.0 + kByteTime, 1e-12);
}

TEST(Bus, WithoutEchoTheRadioStillHearsTheBytesAsTheyComplete) {
  Bus bus;
  bus.setEcho(false);
  RadioModel model;
  for (const TimedByte& b : bus.carry(fromHex("FE FE 28 02 03 FD"), 1.0))
    model.hear(b.value, b.time);
  EXPECT_TRUE(bus.idle());
  ASSERT_EQ(model.log().size(), 1u);
  EXPECT_NEAR(model.log()[0].time, 1.0 + 6 * kByteTime, 1e-12);
  auto reply = model.takeTransmissions();
  ASSERT_EQ(reply.size(), 1u);
  EXPECT_NEAR(reply[0].earliest, 1.0 + 6 * kByteTime + model.options().replyDelay, 1e-12);
}

TEST(Describe, ListsStateAndFilledChannels) {
  RadioModel model;
  model.setChannel(7, Setting{7050000, 0, 1});
  std::string text = describe(model);
  EXPECT_NE(text.find("vfo A 14250500 USB 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("source vfo\n"), std::string::npos) << text;
  EXPECT_NE(text.find("mem 7 7050000 LSB 1\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("mem 1 "), std::string::npos) << text;
}

}  // namespace
}  // namespace radio
