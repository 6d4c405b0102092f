/*
 * Checks the way of a value from typed text to the bytes on the bus and back to the panel. A
 * frequency in kHz becomes hertz and then packed decimal digits, lowest pair first; the frame
 * builder puts preamble, addresses and command before the data and the end byte after them. In the
 * other direction a reply is looked for behind the echo of its own request, and its data are
 * turned into panel text. The tests share constants and helpers but no state, so they can run in
 * any order.
 */
#include "civ/codes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "civ/frame_reading.h"

namespace orvex {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Built from a pair of iterators, so zero bytes are kept; a string made from a plain literal would
// stop at the first 00.
std::string bytesOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(Bcd, RoundTripsAndRejectsNonDigits) {
  EXPECT_EQ(hexText(bcdBytes(14250500, 4)), "00 05 25 14");
  // The second argument is the number of bytes. 1830010 in five bytes is 0001830010, and its pairs
  // taken from the right are 10 00 83 01 00.
  EXPECT_EQ(hexText(bcdBytes(1830010, 5)), "10 00 83 01 00");
  EXPECT_EQ(bcdValue(bytesOf({0x90, 0x99, 0x99, 0x29})), 29999990u);
  EXPECT_EQ(bcdValue(bytesOf({0x26})), 26u);
  // No digits count as zero and are not refused. The cases after it put a letter in the low half,
  // in the high half and in the last byte, and each one spoils the whole value.
  EXPECT_EQ(bcdValue(""), 0u);
  for (auto bad : {bytesOf({0x00, 0x0A}), bytesOf({0xA0, 0x00}), bytesOf({0x00, 0x05, 0x25, 0x1F})})
    EXPECT_FALSE(bcdValue(bad).has_value()) << hexText(bad);
}

TEST(BcdByte, TensInHighNibbleUnitsInLow) {
  const std::pair<int, std::uint8_t> cases[] = {
      {0, 0x00}, {9, 0x09}, {10, 0x10}, {26, 0x26}, {99, 0x99}};
  for (auto [n, expected] : cases) EXPECT_EQ(bcdByte(n), expected) << n;
}

struct EncodeCase {
  const char* kHzText;
  std::array<std::uint8_t, 4> bytes;
};

TEST(EncodeFrequency, GivesFourBcdBytesLeastSignificantPairFirst) {
  // The text is in kHz and the digits are in hertz: 14250.5 is 14250500, sent as 00 05 25 14.
  // Rounding comes before the digits are split: 7050.0006 is 7050000.6 Hz and gives 7050001, while
  // 1.5 Hz and 2.5 Hz both give 2. Text without a leading number counts as zero.
  const EncodeCase cases[] = {
      {"14250.5", {0x00, 0x05, 0x25, 0x14}},
      {"7050", {0x00, 0x00, 0x05, 0x07}},
      {"100", {0x00, 0x00, 0x10, 0x00}},
      {"1830.01", {0x10, 0x00, 0x83, 0x01}},
      {"29999.99", {0x90, 0x99, 0x99, 0x29}},
      {" 14250.5", {0x00, 0x05, 0x25, 0x14}},  // as the F command turns a number into text
      {"3525.125", {0x25, 0x51, 0x52, 0x03}},
      {"99999.999", {0x99, 0x99, 0x99, 0x99}},  // the largest value that fits
      {"7050.0006", {0x01, 0x00, 0x05, 0x07}},  // a fraction of a hertz: nearest hertz
      {"0.0005", {0x00, 0x00, 0x00, 0x00}},     // half a hertz: halves go to even
      {"0.0015", {0x02, 0x00, 0x00, 0x00}},
      {"0.0025", {0x02, 0x00, 0x00, 0x00}},
      {"14250.5 KHZ", {0x00, 0x05, 0x25, 0x14}},  // only the leading number counts
      {"ABC", {0x00, 0x00, 0x00, 0x00}},
      {"", {0x00, 0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    auto bytes = encodeFrequency(c.kHzText);
    // Stops the test here, since reading an empty optional on the next line would be undefined.
    ASSERT_TRUE(bytes.has_value()) << '"' << c.kHzText << '"';
    EXPECT_EQ(*bytes, c.bytes) << '"' << c.kHzText << '"';
  }
}

TEST(EncodeFrequency, RefusesValuesThatDoNotFitEightDigits) {
  // The limit applies after rounding: 99999.9996 is 99999999.6 Hz, which rounds to nine digits and
  // is refused, although 99999.999 fits. The sign is judged before rounding, so -0.0001 is refused
  // and does not pass as zero. 1E400 is too large even for a double.
  for (const char* text :
       {"100000", "99999.9996", "123456789", "1E+30", "1E400", "-5", "-0.0001"}) {
    EXPECT_EQ(encodeFrequency(text), std::nullopt) << '"' << text << '"';
  }
}

struct DecodeCase {
  Bytes data;
  const char* text;
};

TEST(DecodeFrequency, GivesPanelText) {
  // The bytes are read from last to first as digits of hertz, then shown in kHz with trailing
  // zeros dropped. Two bytes 00 05 give "0500", which is 500 Hz and shows as .5 without a zero
  // before the point. A value of zero gives NONE, and so do missing data.
  const DecodeCase cases[] = {
      {{0x00, 0x05, 0x25, 0x14}, " 14250.5 KHz"},
      {{0x00, 0x00, 0x00, 0x07}, " 7000 KHz"},
      {{0x00, 0x00, 0x50, 0x03}, " 3500 KHz"},
      {{0x10, 0x00, 0x83, 0x01}, " 1830.01 KHz"},
      {{0x90, 0x99, 0x99, 0x29}, " 29999.99 KHz"},
      {{0x00, 0x00, 0x00, 0x00}, " NONE"},
      // A byte that is not two BCD digits ends the number at its letter: "14250A00" reads 14250.
      {{0x00, 0x0A, 0x25, 0x14}, " 14.25 KHz"},
      {{0x00, 0x00, 0x00, 0xA1}, " NONE"},
      // Data cut short by the end of the block: "0500" and "1425".
      {{0x00, 0x05}, " .5 KHz"},
      {{0x25, 0x14}, " 1.425 KHz"},
      {{}, " NONE"},
  };
  for (const auto& c : cases) EXPECT_EQ(decodeFrequency(c.data), c.text) << c.text;
}

TEST(DecodeFrequency, ReadsBackWhatTheEncoderWrites) {
  for (const char* text : {"14250.5", "7050", "100", "1830.01", "29999.99", "3525.125"}) {
    auto bytes = encodeFrequency(text);
    ASSERT_TRUE(bytes.has_value()) << text;
    EXPECT_EQ(decodeFrequency(*bytes), std::string(" ") + text + " KHz");
  }
}

TEST(ModeCodes, LettersTextsAndNamesAgree) {
  const char* panelTexts[] = {"LSB ", "USB ", "AM  ", "CW  ", "RTTY", "FM  "};
  const char* names[] = {"LSB", "USB", "AM", "CW", "RTTY", "FM"};
  // The code is the index into both tables and into the letters LUACRF, so the three orders have
  // to stay in step.
  for (std::uint8_t code = 0; code < 6; ++code) {
    EXPECT_EQ(modeTextOf(code), panelTexts[code]);
    auto ofLetter = modeCodeOfLetter("LUACRF"[code]);
    ASSERT_TRUE(ofLetter.has_value());
    EXPECT_EQ(static_cast<std::uint8_t>(*ofLetter), code);
    EXPECT_EQ(modeNameOf(static_cast<ModeCode>(code)), names[code]);
    auto ofName = modeCodeOfName(names[code]);
    ASSERT_TRUE(ofName.has_value());
    EXPECT_EQ(static_cast<std::uint8_t>(*ofName), code);
  }
}

TEST(ModeCodes, UnknownValuesAreRefused) {
  for (std::uint8_t code : {6, 0x10, 0xFF}) EXPECT_EQ(modeTextOf(code), " NONE") << int(code);
  // Capitals are required. The zero character is tried because a C string search also matches the
  // zero that ends the string.
  for (char letter : {'l', 'X', 'M', '\0'}) EXPECT_EQ(modeCodeOfLetter(letter), std::nullopt);
  for (const char* name : {"usb", " USB", "USB ", "LSB ", "", "NONE"}) {
    EXPECT_EQ(modeCodeOfName(name), std::nullopt) << '"' << name << '"';
  }
}

// The program's requests to the radio: every command's frame is laid out by the one builder.
TEST(CommandBytes, AddressesCommandDataAndEnd) {
  EXPECT_EQ(commandBytes(civ::ReadFrequency), bytesOf({0xFE, 0xFE, 0x28, 0x02, 0x03, 0xFD}));
  EXPECT_EQ(commandBytes(civ::SelectVfo, "\x01"),
            bytesOf({0xFE, 0xFE, 0x28, 0x02, 0x07, 0x01, 0xFD}));
  auto frequency = encodeFrequency("14250.5");
  ASSERT_TRUE(frequency.has_value());
  EXPECT_EQ(commandBytes(civ::SetFrequency, std::string(frequency->begin(), frequency->end())),
            bytesOf({0xFE, 0xFE, 0x28, 0x02, 0x05, 0x00, 0x05, 0x25, 0x14, 0xFD}));
  EXPECT_EQ(commandBytes(civ::ReadMode, "", 0x5E), bytesOf({0xFE, 0xFE, 0x5E, 0x02, 0x04, 0xFD}));
}

TEST(CommandBytes, RefusesAFrameThatCannotTravelWhole) {
  // FD inside the data would end the frame early at the receiver. The length 4 is needed because
  // the data begin with 00: without it the view would be empty and there would be no FD to refuse.
  EXPECT_THROW(commandBytes(civ::SetFrequency, std::string_view("\x00\xFD\x25\x14", 4)),
               std::invalid_argument);
  // The command takes one byte of the body, so maxFrameBody bytes of data are one too many and
  // maxFrameBody - 1, tried below, just fit.
  EXPECT_THROW(commandBytes(civ::SetFrequency, std::string(maxFrameBody, '\x01')),
               std::invalid_argument);
  EXPECT_NO_THROW(commandBytes(civ::SetFrequency, std::string(maxFrameBody - 1, '\x01')));
}

// The reply headers are made of the two addresses, so another radio's can be read the same way.
TEST(ReplyHeader, ToTheControllerFromTheRadio) {
  EXPECT_EQ(frequencyReplyHeader(), bytesOf({0xFE, 0xFE, 0x02, 0x28, 0x03}));
  EXPECT_EQ(modeReplyHeader(), bytesOf({0xFE, 0xFE, 0x02, 0x28, 0x04}));
  // The radio's address is passed first but stands second in the bytes, after the receiver's.
  EXPECT_EQ(frequencyReplyHeader(0x5E, 0xE0), bytesOf({0xFE, 0xFE, 0xE0, 0x5E, 0x03}));
}

TEST(FindHeader, SkipsTheEchoedRequest) {
  const std::string echo = bytesOf({0xFE, 0xFE, 0x28, 0x02, 0x03, 0xFD});
  const std::string reply = bytesOf({0xFE, 0xFE, 0x02, 0x28, 0x03, 0x00, 0x05, 0x25, 0x14, 0xFD});
  const std::string block = echo + reply;
  std::size_t p = findHeader(block, frequencyReplyHeader());
  // Positions count from 1 and 0 means not found. The echo fills 1 to 6, so the reply starts at 7.
  // The echo is no match because its addresses stand the other way round, 28 02 and not 02 28.
  ASSERT_EQ(p, 7u);
  // The data stand at positions p + 5 to p + 8, counted from 1.
  std::string data = block.substr(p + 4, 4);
  const Bytes dataBytes(data.begin(), data.end());
  EXPECT_EQ(decodeFrequency(dataBytes), " 14250.5 KHz");

  EXPECT_EQ(findHeader(block, modeReplyHeader()), 0u);
  EXPECT_EQ(findHeader(echo, frequencyReplyHeader()), 0u);
  EXPECT_EQ(findHeader("", frequencyReplyHeader()), 0u);
}

TEST(FindHeader, ModeReplyAfterItsEcho) {
  const std::string block = bytesOf({0xFE, 0xFE, 0x28, 0x02, 0x04, 0xFD,  // own request
                                     0xFE, 0xFE, 0x02, 0x28, 0x04, 0x01, 0xFD});
  std::size_t p = findHeader(block, modeReplyHeader());
  ASSERT_EQ(p, 7u);
  EXPECT_EQ(modeTextOf(static_cast<std::uint8_t>(block[p + 4])), "USB ");
}

// What the reply handlers take: the data after the first header, once the end byte has come
// after them with no preamble between; how much is still missing of a reply that has begun,
// even when only the first bytes of its header are in.
TEST(ScanReply, TakesAWholeReplyAndTellsHowFarACutOneHasCome) {
  using State = ReplyScan::State;
  const std::string echo = bytesOf({0xFE, 0xFE, 0x28, 0x02, 0x03, 0xFD});
  const std::string header(frequencyReplyHeader());
  const std::string data = bytesOf({0x00, 0x05, 0x25, 0x14});
  const std::string d7040 = bytesOf({0x00, 0x00, 0x04, 0x07});
  const std::string announcement = bytesOf({0xFE, 0xFE, 0x00, 0x28, 0x00}) + d7040 + "\xFD";
  struct Case {
    const char* what;
    std::string block;
    State state;
    std::string data;
    // Bytes still to come, the end byte included. With two of the four data bytes in, 2 + 1 = 3
    // are missing; with one byte of the five in the header, 4 + 4 + 1 = 9. It is 0 once the reply
    // is complete or cut.
    std::size_t missing;
  } cases[] = {
      {"after the echo", echo + header + data + "\xFD", State::Complete, data, 0},
      {"bytes between data and end", header + data + "\x01\xFD", State::Complete, data, 0},
      {"two data bytes", header + bytesOf({0x00, 0x05}), State::Incomplete, "", 3},
      {"the header alone", header, State::Incomplete, "", 5},
      {"no end byte", header + data, State::Incomplete, "", 1},
      {"one byte of the header", echo + "\xFE", State::Incomplete, "", 9},
      {"four bytes of the header", echo + header.substr(0, 4), State::Incomplete, "", 6},
      {"an end byte among the data", header + bytesOf({0x00, 0xFD, 0x25, 0x14}), State::Cut, "", 0},
      {"only our own request", echo, State::Absent, "", 0},
      {"another frame", echo + announcement, State::Absent, "", 0},
      {"cut by a later whole reply", header + bytesOf({0x00, 0x00}) + header + d7040 + "\xFD",
       State::Complete, d7040, 0},
      {"cut by a later reply still arriving", header + bytesOf({0x00, 0x00}) + header + "\x00",
       State::Cut, "", 0},
      {"cut by the start of a header", header + bytesOf({0x00, 0x00, 0xFE, 0xFE}), State::Cut, "",
       0},
      {"cut by an announcement", header + bytesOf({0x00, 0x00}) + announcement, State::Cut, "", 0},
      {"the first of two whole replies", header + data + "\xFD" + header + d7040 + "\xFD",
       State::Complete, data, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReplyScan scan = scanReply(c.block, frequencyReplyHeader(), 4);
    EXPECT_EQ(scan.state, c.state);
    EXPECT_EQ(scan.data, c.data);
    EXPECT_EQ(scan.missing, c.missing);
    if (scan.state == State::Complete) {
      // The reply's own bytes, from its header to its end byte.
      std::string_view reply = std::string_view(c.block).substr(scan.begin, scan.end - scan.begin);
      EXPECT_EQ(reply.substr(0, 5), header);
      EXPECT_EQ(reply.back(), '\xFD');
      // The search starts at 2 to pass over the reply's own preamble. Another FE would mean that
      // begin still points at a reply that was cut and the range runs into the next frame.
      EXPECT_EQ(reply.find('\xFE', 2), std::string_view::npos);
    }
  }
}

}  // namespace
}  // namespace orvex
