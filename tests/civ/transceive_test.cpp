// The radio's own announcements: decoded as they come, whatever else shares the bus.

#include <gtest/gtest.h>

#include "link/transceive_listener.h"
#include "panel/panel_fixture.h"

namespace orvex {
namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

const std::string kDial = bytes({0xFE, 0xFE, 0x00, 0x28, 0x00, 0x55, 0x40, 0x07, 0x14, 0xFD});
const std::string kMode = bytes({0xFE, 0xFE, 0x00, 0x28, 0x01, 0x03, 0x01, 0xFD});

TEST(TransceiveDecoder, TakesTheRadiosAnnouncementsAndPassesOverTheRest) {
  const struct {
    const char* what;
    std::string block;
    std::optional<std::uint32_t> hz;
    std::optional<std::uint8_t> mode;
  } cases[] = {
      {"the dial", kDial, 14074055, std::nullopt},
      {"a mode with its filter", kMode, std::nullopt, 3},
      {"a mode alone", bytes({0xFE, 0xFE, 0x00, 0x28, 0x01, 0x04, 0xFD}), std::nullopt, 4},
      {"five frequency bytes",
       bytes({0xFE, 0xFE, 0x00, 0x28, 0x00, 0x00, 0x00, 0x50, 0x03, 0x00, 0xFD}), 3500000,
       std::nullopt},
      {"behind our own echo and noise",
       bytes({0xFE, 0xFE, 0x28, 0x02, 0x03, 0xFD, 0x11, 0x22}) + kDial, 14074055, std::nullopt},
      {"three preambles", bytes({0xFE}) + kDial, 14074055, std::nullopt},
  };
  for (const auto& c : cases) {
    TransceiveDecoder decoder;
    std::vector<TransceiveReport> got = decoder.feed(c.block);
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_EQ(got[0].hz, c.hz) << c.what;
    EXPECT_EQ(got[0].mode, c.mode) << c.what;
  }
}

TEST(TransceiveDecoder, FramesNotAnnouncedByOurRadioGiveNothing) {
  const struct {
    const char* what;
    std::string block;
  } cases[] = {
      {"a reply to us", bytes({0xFE, 0xFE, 0x02, 0x28, 0x03, 0x00, 0x05, 0x25, 0x14, 0xFD})},
      {"another radio", bytes({0xFE, 0xFE, 0x00, 0x4C, 0x00, 0x00, 0x05, 0x25, 0x14, 0xFD})},
      {"a reply to another controller",
       bytes({0xFE, 0xFE, 0xE0, 0x28, 0x00, 0x00, 0x05, 0x25, 0x14, 0xFD})},
      {"cut short by the next frame",
       bytes({0xFE, 0xFE, 0x00, 0x28, 0x00, 0x00, 0x05, 0xFE, 0xFE, 0x28, 0x02, 0x03, 0xFD})},
      {"a collision", bytes({0xFE, 0xFE, 0x00, 0x28, 0x00, 0x00, 0xFC, 0xFC, 0x25, 0x14, 0xFD})},
      {"three frequency bytes", bytes({0xFE, 0xFE, 0x00, 0x28, 0x00, 0x05, 0x25, 0x14, 0xFD})},
      // 103.5 MHz: beyond this radio, and not to be shown as the 3.5 MHz of its lower digits
      {"five frequency bytes above 100 MHz",
       bytes({0xFE, 0xFE, 0x00, 0x28, 0x00, 0x00, 0x00, 0x50, 0x03, 0x01, 0xFD})},
      {"digits that are no BCD",
       bytes({0xFE, 0xFE, 0x00, 0x28, 0x00, 0x0A, 0x05, 0x25, 0x14, 0xFD})},
      {"a zero frequency", bytes({0xFE, 0xFE, 0x00, 0x28, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFD})},
      {"a mode with no byte", bytes({0xFE, 0xFE, 0x00, 0x28, 0x01, 0xFD})},
      {"an end byte alone", bytes({0xFD, 0x28, 0xFD})},
  };
  for (const auto& c : cases) {
    TransceiveDecoder decoder;
    EXPECT_TRUE(decoder.feed(c.block).empty()) << c.what;
    // ...and the decoder is not left holding a piece of it.
    EXPECT_EQ(decoder.feed(kDial).size(), 1u) << c.what;
  }
}

TEST(TransceiveDecoder, AFrameSplitAcrossReadsIsDecodedOnceWhole) {
  for (std::size_t cut = 1; cut < kDial.size(); ++cut) {
    TransceiveDecoder decoder;
    EXPECT_TRUE(decoder.feed(kDial.substr(0, cut)).empty()) << cut;
    std::vector<TransceiveReport> got = decoder.feed(kDial.substr(cut) + kMode);
    ASSERT_EQ(got.size(), 2u) << cut;
    EXPECT_EQ(got[0].hz, 14074055u) << cut;
    EXPECT_EQ(got[1].mode, 3) << cut;
  }
}

}  // namespace
}  // namespace orvex

namespace orvex::testing {
namespace {

struct Overheard : ::testing::Test, Panel {
  bool errorShown() {
    for (int r = 19; r <= 25; ++r)
      if (s.row(r).find("ERROR #") != std::string::npos) return true;
    return false;
  }
};

// Noise that overflows the receive buffer on an idle line shows nothing, as it did before the
// program listened there; an announcement after it still reaches the panel.
TEST_F(Overheard, NoiseOnAnIdleLineRaisesNoErrorAndTheDialStillShows) {
  std::string noise;
  for (int i = 0; i < 6000; ++i) noise.push_back(static_cast<char>(0x20 + i % 90));
  s.com1().burst(noise, start);
  s.run();
  EXPECT_FALSE(errorShown()) << s.row(25);
  EXPECT_TRUE(s.tones.tones.empty());
  radio.dialTurned(14251500, start + 1, s.com1());
  s.run();
  EXPECT_EQ(s.text(25, 1, 24), " VFO FREQ-> 14251.5 KHz ");
}

// A frame begun before the port reopens is not finished by bytes after it: the radio never
// announced 1041 kHz.
TEST_F(Overheard, AFrameBegunBeforeAReopenIsNotFinishedAfterIt) {
  FunctionPeer silent([](std::uint8_t, double, MemoryLine&) {});
  for (bool answered : {true, false}) {
    SCOPED_TRACE(answered ? "the radio answers R" : "a silent radio, no echo");
    if (!answered) {
      s.com1().setPeer(&silent);
      s.com1().setEcho(false);
    }
    s.com1().burst(bytes({0xFE, 0xFE, 0x00, 0x28, 0x00, 0x00, 0x10, 0x04}), start + 1);
    s.run();
    press("R", 2);
    s.com1().burst(bytes({0x01, 0xFD}), start + 4.5);
    s.run();
    EXPECT_EQ(status().frequencyText, " 14250.5 KHz");
  }
}

// The radio's dial turns as it answers one of the two reads: its announcement comes right after
// that reply, and the panel ends on the frequency it announced.
TEST_F(Overheard, AnAnnouncementRightAfterAReplyReachesThePanel) {
  for (std::uint8_t read : {0x03, 0x04}) {
    SCOPED_TRACE(read == 0x03 ? "after the frequency reply" : "after the mode reply");
    std::uint8_t command = 0;
    int count = 0;
    std::uint64_t hz = 14252000 + read * 1000;
    FunctionPeer peer([&](std::uint8_t b, double t, MemoryLine& line) {
      radio.hear(b, t, line);
      command = ++count == 5 ? b : command;
      if (b != 0xFD) return;
      count = 0;
      if (command == read) radio.dialTurned(hz, t, line);
      command = 0;
    });
    s.com1().setPeer(&peer);
    s.com1().setEcho(false);  // the handler reads both frames at once
    press("R");
    EXPECT_EQ(status().frequencyText, " " + std::to_string(hz / 1000) + " KHz");
    EXPECT_EQ(status().modeText, "USB ");
  }
}

// A mode handler left attached by a request the radio did not answer finds an announcement in
// place of its reply: the panel shows the announced frequency, the mode stays, and the handler
// waits on for its reply.
TEST_F(Overheard, AHandlerLeftAttachedPassesAnAnnouncementOn) {
  FunctionPeer silent([](std::uint8_t, double, MemoryLine&) {});
  s.com1().setPeer(&silent);
  s.com1().setEcho(false);
  press("R");
  ASSERT_TRUE(s.serial.receiveIsOn(1)) << "the mode handler is left attached";
  s.com1().transmit(kDial, start + 2);
  s.run();
  EXPECT_EQ(status().frequencyText, " 14074.05 KHz");
  EXPECT_EQ(status().modeText, "USB ") << "the mode shown before the request";
  EXPECT_TRUE(s.serial.receiveIsOn(1));
  s.com1().transmit(bytes({0xFE, 0xFE, 0x02, 0x28, 0x04, 0x03, 0x01, 0xFD}), start + 3);
  s.run();
  EXPECT_EQ(status().modeText, "CW  ") << "its own reply, when it comes";
  EXPECT_FALSE(s.serial.receiveIsOn(1));
}

}  // namespace
}  // namespace orvex::testing
