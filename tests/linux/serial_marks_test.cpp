// The PARMRK decoding of the termios backend: marks for faulty bytes, breaks and a real 0xFF,
// also when a mark is split between two reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/linux/termios_port.h"

namespace orvex {
namespace {

using namespace std::string_literals;

// The buffer's content as hex bytes, a faulty one written with a leading '!'.
std::string drain(ReceiveBuffer& buffer) {
  std::string out;
  while (buffer.waiting() > 0) {
    char hex[8];
    try {
      std::string b = buffer.take(1);
      std::snprintf(hex, sizeof hex, "%02X ", static_cast<unsigned char>(b[0]));
    } catch (const PlatformError& e) {
      EXPECT_EQ(e.number(), errnum::DeviceIoError);
      std::snprintf(hex, sizeof hex, "!?? ");
    }
    out += hex;
  }
  return out;
}

struct MarkCase {
  const char* what;
  std::vector<std::string> reads;
  std::string expected;
};

TEST(MarkedInput, DecodesMarksAcrossReads) {
  const MarkCase cases[] = {
      {"plain bytes", {"\x01\x02\x7f"s}, "01 02 7F "},
      {"doubled 0xFF is one real 0xFF", {"A\377\377B"s}, "41 FF 42 "},
      {"framing error on X", {"A\377\0XB"s}, "41 !?? 42 "},
      {"break", {"\377\0\0"s}, "!?? "},
      {"0xFF mark split", {"\377"s, "\377"s}, "FF "},
      {"fault mark split three ways", {"\x10\377"s, "\0"s, "Z\x11"s}, "10 !?? 11 "},
      {"stray mark keeps both bytes", {"\377Q"s}, "FF 51 "},
      {"zero bytes unmarked pass", {"\0\0"s}, "00 00 "},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.what);
    ReceiveBuffer buffer;
    MarkedInput input;
    for (const std::string& r : c.reads) input.feed(r, buffer);
    EXPECT_EQ(drain(buffer), c.expected);
  }
}

TEST(MarkedInput, FaultedByteKeepsItsPlaceAndValueIsDropped) {
  // The bytes before the faulty one read normally; the read that reaches it raises 57.
  ReceiveBuffer buffer;
  MarkedInput input;
  input.feed("AB\377\0CD"s, buffer);
  EXPECT_EQ(buffer.waiting(), 4);
  EXPECT_EQ(buffer.take(2), "AB");
  try {
    buffer.take(2);
    FAIL() << "no error at the faulty byte";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.number(), errnum::DeviceIoError);
  }
  EXPECT_EQ(buffer.take(1), "D");
}

TEST(MarkedInput, OverrunMarksTheNextByteOnly) {
  ReceiveBuffer buffer;
  MarkedInput input;
  input.faultNext();
  input.feed("", buffer);  // nothing yet to carry it
  input.feed("PQ", buffer);
  EXPECT_EQ(drain(buffer), "!?? 51 ");
}

}  // namespace
}  // namespace orvex
