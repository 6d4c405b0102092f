/*
 * Checks how raw bytes from a CI-V bus are cut into pieces, put into words, built, and matched as
 * question and answer. Most cases take one path: hex text becomes bytes, splitBus cuts them into
 * pieces marked Frame, Collision or Fragment, and describePiece or hexText turns each piece back
 * into text to compare. Some cases feed a FrameSplitter in parts instead, because it keeps an
 * unfinished piece from one feed to the next until finish hands it over.
 */
#include "civ/frame_reading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvex {
namespace {

// value() throws when the hex does not parse, so a mistyped case fails its test at once.
std::string bytes(const char* hex) { return bytesOfHex(hex).value(); }

struct DescribeCase {
  // Also compared with hexText's output, so it must be written in upper case with single spaces.
  const char* hex;
  const char* meaning;
};

TEST(DescribePiece, NamesCommandsRepliesAndBusCodes) {
  // Frequency bytes hold two decimal digits each, lowest pair first: 25 51 52 03 reads backwards
  // as 03 52 51 25, which is 3525125 Hz or 3525.125 kHz. A byte such as 1A has a digit that is not
  // decimal, so the raw bytes are shown instead of a number.
  const DescribeCase cases[] = {
      {"FE FE 28 02 03 FD", "read frequency"},
      {"FE FE 28 02 04 FD", "read mode"},
      {"FE FE 28 02 05 00 00 04 07 FD", "set frequency 7040 kHz"},
      {"FE FE 28 02 05 25 51 52 03 FD", "set frequency 3525.125 kHz"},
      {"FE FE 28 02 06 03 FD", "set mode CW"},
      {"FE FE 28 02 07 01 FD", "VFO B"},
      {"FE FE 28 02 08 26 FD", "select memory 26"},
      {"FE FE 28 02 08 FD", "memory mode"},
      {"FE FE 28 02 09 FD", "write memory"},
      {"FE FE 28 02 0A FD", "memory to VFO"},
      {"FE FE 02 28 03 00 05 25 14 FD", "reply frequency 14250.5 kHz"},
      {"FE FE 02 28 03 00 00 50 14 00 FD", "reply frequency 14500 kHz"},  // five bytes
      {"FE FE 02 28 04 01 01 FD", "reply mode USB"},
      {"FE FE 02 28 04 09 FD", "reply mode code 09"},
      {"FE FE 02 28 FB FD", "ok (FB)"},
      {"FE FE 02 28 FA FD", "refused (FA)"},
      {"FE FE 00 28 00 00 40 07 07 FD", "transceive frequency 7074 kHz"},
      {"FE FE 00 28 01 02 FD", "transceive mode AM"},
      {"FE FE 28 04 03 FD", "from another address 04h: read frequency"},
      {"FE FE 04 28 03 00 05 25 14 FD", "to another address 04h: reply frequency 14250.5 kHz"},
      {"FE FE 02 28 03 1A 2B 3C 4D FD", "reply frequency (not a frequency: 1A 2B 3C 4D)"},
      {"FE FE 28 02 19 00 FD", "command 19 data 00"},
      {"FE FE 28 02 03", "fragment"},
      {"12 34", "fragment"},
      {"FC FC FC", "collision (FC)"},
      {"FE FE FC FC FC FD", "collision (FC)"},
      {"FE FE 28 02 FD", "fragment"},  // no command byte
  };
  for (const auto& c : cases) {
    std::vector<BusPiece> pieces = splitBus(bytes(c.hex));
    ASSERT_EQ(pieces.size(), 1u) << c.hex;
    EXPECT_EQ(describePiece(pieces[0]), c.meaning) << c.hex;
    EXPECT_EQ(hexText(pieces[0].bytes), c.hex);
  }
}

struct SplitCase {
  const char* hex;
  std::vector<std::string> pieces;  // each piece's bytes, then its kind's text
};

TEST(SplitBus, EveryByteLandsInOnePieceAndCutFramesAreFragments) {
  const SplitCase cases[] = {
      // Our echo, then the radio's reply, back to back.
      {"FE FE 28 02 03 FD FE FE 02 28 03 00 05 25 14 FD",
       {"FE FE 28 02 03 FD", "read frequency", "FE FE 02 28 03 00 05 25 14 FD",
        "reply frequency 14250.5 kHz"}},
      // A frame cut short by the next one's preamble.
      {"FE FE 02 28 03 00 FE FE 02 28 FB FD",
       {"FE FE 02 28 03 00", "fragment", "FE FE 02 28 FB FD", "ok (FB)"}},
      // Noise ahead of a frame, jam codes after it.
      {"00 7F FE FE 02 28 FA FD FC FC FC 11",
       {"00 7F", "fragment", "FE FE 02 28 FA FD", "refused (FA)", "FC FC FC", "collision (FC)",
        "11", "fragment"}},
      // More than two preamble bytes still begin one frame.
      {"FE FE FE 28 02 04 FD", {"FE FE FE 28 02 04 FD", "read mode"}},
      // A lone FE is noise.
      {"FE 28 FE FE 28 02 09 FD", {"FE 28", "fragment", "FE FE 28 02 09 FD", "write memory"}},
  };
  for (const auto& c : cases) {
    // Laid out like SplitCase::pieces, so one comparison covers the number, order, bytes and
    // meaning of the pieces.
    std::vector<std::string> seen;
    for (const BusPiece& p : splitBus(bytes(c.hex))) {
      seen.push_back(hexText(p.bytes));
      seen.push_back(describePiece(p));
    }
    EXPECT_EQ(seen, c.pieces) << c.hex;
  }
}

TEST(FrameSplitter, NoiseJamCodesOrPreamblesWithoutEndAreHandedOnInBoundedPieces) {
  // A line that never brings a frame (a wrong rate, a jammed bus, a stuck transmitter) must not
  // be gathered for ever: the splitter lives as long as the program does. Each long run goes on
  // in whole pieces of one kind; a piece cut at every bound would count one run as many.
  struct Case {
    char noise;
    std::size_t pieceSize;  // the preamble run keeps its last byte for the frame that may follow
    PieceKind kind;
    bool jam;
  } cases[] = {
      {'\x11', maxStrayPiece, PieceKind::Fragment, false},
      {'\xFC', maxStrayPiece, PieceKind::Collision, true},
      {'\xFE', maxStrayPiece - 1, PieceKind::Fragment, false},
  };
  for (const Case& c : cases) {
    // Plain char may be signed, and FC would then be traced as -4 rather than 252.
    SCOPED_TRACE(int(static_cast<unsigned char>(c.noise)));
    FrameSplitter splitter;
    std::size_t handedOn = 0;
    // Feeds 10000 bytes in all, in chunks whose ends need not fall on a piece's bound, so the
    // gathered run has to outlive each call.
    for (int i = 0; i < 100; ++i) {
      for (const BusPiece& p : splitter.feed(std::string(100, c.noise))) {
        EXPECT_EQ(p.bytes.size(), c.pieceSize);
        EXPECT_EQ(p.kind, c.kind);
        handedOn += p.bytes.size();
      }
      EXPECT_EQ(splitter.jamOpen(), c.jam);
    }
    EXPECT_GE(handedOn, 10000 - maxStrayPiece);
    std::optional<BusPiece> tail = splitter.finish();
    ASSERT_TRUE(tail.has_value());
    EXPECT_LE(tail->bytes.size(), maxStrayPiece);
    EXPECT_EQ(tail->kind, c.kind);
    EXPECT_EQ(handedOn + tail->bytes.size(), 10000u);
  }
}

TEST(FrameSplitter, AFrameAfterALongRunOfPreamblesIsStillAFrame) {
  // The run lengths lie just below, at and well beyond the bound, where a cut could fall inside
  // the two FE bytes the frame needs.
  for (std::size_t run : {maxStrayPiece - 2, maxStrayPiece - 1, maxStrayPiece, 3 * maxStrayPiece}) {
    std::vector<BusPiece> pieces = splitBus(std::string(run, '\xFE') + bytes("FE FE 28 02 03 FD"));
    ASSERT_FALSE(pieces.empty()) << run;
    EXPECT_EQ(describePiece(pieces.back()), "read frequency") << run;
    // Compared by its end because preamble bytes left over from the run may stay in front of the
    // frame.
    EXPECT_TRUE(pieces.back().bytes.ends_with(bytes("FE FE 28 02 03 FD"))) << run;
    std::size_t total = 0;
    for (const BusPiece& p : pieces) {
      // Leaves room for maxStrayPiece preamble bytes followed by the frame's other four, 28 02 03
      // FD.
      EXPECT_LE(p.bytes.size(), maxStrayPiece + 4) << run;
      total += p.bytes.size();
    }
    EXPECT_EQ(total, run + 6) << run;
  }
}

TEST(FrameSplitter, PiecesCarryTheTimesOfTheirFirstAndLastBytes) {
  // A byte takes the time of the chunk it came in. The frame starts with the FE FE 02 of 1.0 and
  // ends with the FD of 1.5, so it carries both times. The empty chunk at 2.0 adds no byte, and
  // the open FE keeps 1.5.
  std::vector<BusPiece> pieces =
      splitBus({{1.0, bytes("11 FE FE 02")}, {1.5, bytes("28 03 00 05 25 14 FD FE")}, {2.0, ""}});
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(hexText(pieces[0].bytes), "11");
  EXPECT_EQ(pieces[0].time, 1.0);
  EXPECT_EQ(pieces[0].endTime, 1.0);
  EXPECT_EQ(describePiece(pieces[1]), "reply frequency 14250.5 kHz");
  EXPECT_EQ(pieces[1].time, 1.0);
  EXPECT_EQ(pieces[1].endTime, 1.5);
  EXPECT_EQ(pieces[2].kind, PieceKind::Fragment);  // the open tail
  EXPECT_EQ(pieces[2].time, 1.5);
}

TEST(FrameSplitter, FramesSpanChunksAndTheOpenTailIsAFragmentAtTheEnd) {
  FrameSplitter splitter;
  EXPECT_TRUE(splitter.feed(bytes("FE FE 02")).empty());
  EXPECT_TRUE(splitter.open());
  std::vector<BusPiece> pieces = splitter.feed(bytes("28 04 01 FD FE FE 02"));
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(describePiece(pieces[0]), "reply mode USB");
  std::optional<BusPiece> tail = splitter.finish();
  ASSERT_TRUE(tail.has_value());
  EXPECT_EQ(tail->kind, PieceKind::Fragment);
  EXPECT_EQ(hexText(tail->bytes), "FE FE 02");
  // The first finish took the tail away, so a second has nothing to give.
  EXPECT_FALSE(splitter.finish().has_value());
}

TEST(FrameSplitter, TheLongestFrameTheEncoderBuildsIsAFrameAndNoiseBeyondItIsCut) {
  // The body counts from the command byte and leaves out preamble, addresses and the end byte.
  CivFrame longest{0x28, 0x02, std::string(maxFrameBody, '\x01')};
  std::optional<std::string> encoded = encodeCivFrame(longest);
  ASSERT_TRUE(encoded.has_value());
  std::vector<BusPiece> pieces = splitBus(*encoded);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].kind, PieceKind::Frame);
  EXPECT_EQ(pieces[0].frame, longest);

  std::string tooLong = "\xFE\xFE\x28\x02" + std::string(maxFrameBody + 1, '\x01') + "\xFD";
  for (const BusPiece& p : splitBus(tooLong)) EXPECT_EQ(p.kind, PieceKind::Fragment);

  // No FD comes, so the first piece is closed by the length limit and the rest is handed over as
  // the open tail.
  std::string noise = "\xFE\xFE" + std::string(maxFrameBody + 10, '\x11');
  pieces = splitBus(noise);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0].kind, PieceKind::Fragment);
  EXPECT_EQ(pieces[0].bytes + pieces[1].bytes, noise);
}

TEST(EncodeCivFrame, GivesBackWhatSplittingReadsAndRefusesFramesThatCannotTravel) {
  // The length is given because the body holds zero bytes: without it the string would end after
  // 05.
  CivFrame frame{0x28, 0x02, std::string("\x05\x00\x00\x04\x07", 5)};
  std::optional<std::string> encoded = encodeCivFrame(frame);
  ASSERT_TRUE(encoded.has_value());
  EXPECT_EQ(hexText(*encoded), "FE FE 28 02 05 00 00 04 07 FD");
  std::vector<BusPiece> pieces = splitBus(*encoded);
  ASSERT_EQ(pieces.size(), 1u);
  EXPECT_EQ(pieces[0].frame, frame);

  // Refused in turn for having no command byte, an FD that would end the frame early, FE or FC as
  // an address, FC in the body, and a body one byte too long.
  const CivFrame refused[] = {
      {0x28, 0x02, ""},     {0x28, 0x02, std::string("\x05\xFD", 2)},
      {0x28, 0xFE, "\x03"}, {0xFC, 0x02, "\x03"},
      {0x28, 0x02, "\xFC"}, {0x28, 0x02, std::string(maxFrameBody + 1, '\x01')},
  };
  for (const CivFrame& f : refused) EXPECT_FALSE(encodeCivFrame(f).has_value()) << hexText(f.body);
}

TEST(Answers, PairsRepliesWithReadsAndOkWithCommands) {
  auto frame = [](const char* hex) { return splitBus(bytes(hex)).at(0).frame; };
  CivFrame readFrequency = frame("FE FE 28 02 03 FD");
  CivFrame setFrequency = frame("FE FE 28 02 05 00 00 04 07 FD");
  EXPECT_TRUE(answers(frame("FE FE 02 28 03 00 05 25 14 FD"), readFrequency));
  EXPECT_FALSE(answers(frame("FE FE 02 28 04 01 FD"), readFrequency));
  // A read needs its own command byte back with the data, so FB does not settle it, whereas FA
  // settles a read and a set alike.
  EXPECT_FALSE(answers(frame("FE FE 02 28 FB FD"), readFrequency));
  EXPECT_TRUE(answers(frame("FE FE 02 28 FA FD"), readFrequency));
  EXPECT_TRUE(answers(frame("FE FE 02 28 FB FD"), setFrequency));
  EXPECT_TRUE(answers(frame("FE FE 02 28 FA FD"), setFrequency));
  EXPECT_FALSE(answers(frame("FE FE 04 28 FB FD"), setFrequency));   // to someone else
  EXPECT_FALSE(answers(frame("FE FE 28 02 03 FD"), readFrequency));  // our own echo
}

TEST(BytesOfHex, ReadsPairsAndRefusesAnythingElse) {
  EXPECT_EQ(bytesOfHex("fe FE 0a"), std::string("\xFE\xFE\x0A", 3));
  // Empty text is valid and gives an empty string, not a missing value as the bad inputs below do.
  EXPECT_EQ(bytesOfHex(""), std::string());
  for (const char* bad : {"F", "FEF", "GG", "FE-FE"}) EXPECT_FALSE(bytesOfHex(bad)) << bad;
}

}  // namespace
}  // namespace orvex
