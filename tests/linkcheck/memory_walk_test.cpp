#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "linkcheck/link_check.h"
#include "support/radio_peer.h"
#include "virtual_port.h"

namespace orvex::linkcheck {
namespace {

// The walk on an in-memory line in virtual time, against the simulated radio.
class MemoryWalk : public ::testing::Test, protected VirtualPort {
 protected:
  MemoryWalk() {
    radio.model.setChannel(3, radio::Setting{7030000, 3, 1});
    radio.model.setChannel(26, radio::Setting{14074055, 1, 1});
    radio.model.vfo(radio::Vfo::A) = {10125000, 3, 1};
    radio.model.vfo(radio::Vfo::B) = {3573000, 0, 1};
    ports_.line(1).setPeer(&radio);
  }

  std::vector<ChannelRead> walk(const std::string& back) {
    LinkCheck check(pollPoint_, tables(), PortChoice{}, output());
    return check.readMemories(defaultMemoryLimits(), walkBackOf(back, defaultMemoryLimits()),
                              [this](const std::string& line) { progress.push_back(line); });
  }

  RadioPeer radio;
  std::vector<std::string> progress;
};

TEST_F(MemoryWalk, ReadsEveryChannelAsTheRadioHoldsIt) {
  std::vector<ChannelRead> reads = walk("vfo-a");
  ASSERT_EQ(reads.size(), 26u);
  EXPECT_EQ(channelReadLine(reads[2]), "3 7030 CW");
  EXPECT_EQ(channelReadLine(reads[25]), "26 14074.055 USB");
  // An empty channel shows what the VFO held: the walk cannot tell it from a filled one.
  EXPECT_EQ(channelReadLine(reads[0]), "1 10125 CW");
  EXPECT_EQ(progress.front(), "channel 1 of 26");
  EXPECT_EQ(progress.back(), "channel 26 of 26");
  // Each channel was selected and put in memory mode before its reads.
  int selects = 0;
  for (const radio::HeardFrame& f : radio.model.log())
    if (f.forUs && f.bytes.size() == 7 && f.bytes[4] == 0x08) ++selects;
  EXPECT_EQ(selects, 26);
  EXPECT_FALSE(radio.model.memoryMode());
  EXPECT_EQ(radio.model.activeVfo(), radio::Vfo::A);
}

TEST_F(MemoryWalk, LeavesTheRadioWhereItIsTold) {
  walk("vfo-b");
  EXPECT_FALSE(radio.model.memoryMode());
  EXPECT_EQ(radio.model.activeVfo(), radio::Vfo::B);
  walk("3");
  EXPECT_TRUE(radio.model.memoryMode());
  EXPECT_EQ(radio.model.selectedChannel(), 3);
}

TEST_F(MemoryWalk, ASilentRadioGivesNoReplyForEveryChannel) {
  radio.model.options().silent = true;
  std::vector<ChannelRead> reads = walk("vfo-a");
  ASSERT_EQ(reads.size(), 26u);
  for (const ChannelRead& read : reads) EXPECT_FALSE(read.answered()) << read.channel;
  EXPECT_EQ(channelReadLine(reads[6]), "7 no reply");
}

TEST(MemoryWalkRecord, KeepsNamesOfChannelsReadAsRecordedAndSilentChannelsAsTheyWere) {
  MemoryRecord record;
  record.channels[3] = {7030000, ModeCode::Cw, "QRP", MemoryWrite::Load, "2026-01-01 00:00:00"};
  record.channels[4] = {7040000, ModeCode::Cw, "NET", MemoryWrite::Load, "2026-01-01 00:00:00"};
  record.channels[5] = {7050000, ModeCode::Lsb, "OLD", MemoryWrite::Bulk, "2026-01-01 00:00:00"};
  std::vector<ChannelRead> reads = {
      {3, 7030000, 3}, {4, 7041000, 3}, {5, std::nullopt, std::nullopt}, {6, 3573000, 0}};
  MemoryRecord fresh = refreshedRecord(record, reads, "2026-12-21 08:00:00");
  EXPECT_EQ(fresh.channels.at(3), (MemoryChannel{7030000, ModeCode::Cw, "QRP",
                                                 MemoryWrite::ReadBack, "2026-12-21 08:00:00"}));
  EXPECT_EQ(fresh.channels.at(4).name, "");  // changed on the radio's own keys
  EXPECT_EQ(fresh.channels.at(4).hz, 7041000u);
  EXPECT_EQ(fresh.channels.at(5), record.channels.at(5));
  EXPECT_EQ(fresh.channels.at(6).mode, ModeCode::Lsb);
}

TEST(MemoryWalkArguments, BackIsASideOrAChannel) {
  EXPECT_TRUE(parseArguments({"--read-memories"}).readMemories);
  EXPECT_EQ(parseArguments({"--read-memories", "--back", "vfo-b"}).back, "vfo-b");
  EXPECT_EQ(walkBackOf("26", defaultMemoryLimits()).channel, 26);
  // The folder's radio may have up to 99 channels: which ones it has is known only once its
  // profile file is read, where channel 27 of the radio of today is refused.
  EXPECT_EQ(parseArguments({"--read-memories", "--back", "50"}).back, "50");
  EXPECT_THROW(walkBackOf("27", defaultMemoryLimits()), ArgumentError);
  for (const std::vector<std::string>& refused :
       {std::vector<std::string>{"--read-memories", "--back", "100"},
        {"--read-memories", "--back", "0"},
        {"--read-memories", "--back", "vfo-c"},
        {"--read-memories", "--back"},
        {"--back", "vfo-a"},
        {"--read-memories", "--monitor"}})
    EXPECT_THROW(parseArguments(refused), ArgumentError) << refused.back();
}

}  // namespace
}  // namespace orvex::linkcheck
