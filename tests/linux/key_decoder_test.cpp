// Terminal bytes to key texts: escape sequences of the xterm and VT families, UTF-8 characters
// into CP437, sequences split over several reads, and the wait that tells a lone ESC.
#include "platform/linux/key_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/poll_point.h"

namespace orvex {
namespace {

// Key texts in a readable form: extended keys as "0;72", control and high bytes as "#13".
std::string shown(KeyDecoder& decoder) {
  std::string out;
  while (auto key = decoder.takeKey()) {
    if (!out.empty()) out += ' ';
    if (key->size() == 2 && (*key)[0] == '\0') {
      out += "0;" + std::to_string(static_cast<unsigned char>((*key)[1]));
    } else if (key->size() == 1) {
      const auto b = static_cast<unsigned char>((*key)[0]);
      if (b < 32 || b >= 127)
        out += "#" + std::to_string(b);
      else
        out += static_cast<char>(b);
    } else {
      out += "<bad:" + *key + ">";
    }
  }
  return out;
}

struct Case {
  const char* name;
  std::string bytes;
  const char* keys;
};

// What ctest names a case by: its name, never the bytes of its pointers.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class WholeInput : public testing::TestWithParam<Case> {};

TEST_P(WholeInput, DecodesToKeyTexts) {
  KeyDecoder decoder;
  decoder.feed(GetParam().bytes, 1.0);
  decoder.flush(2.0);
  EXPECT_EQ(shown(decoder), GetParam().keys) << GetParam().name;
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    KeyDecoder, WholeInput,
    testing::Values(
        Case{"letters", "aZ 9", "a Z   9"}, Case{"enter and ctrl j", "\r\n", "#13 #10"},
        Case{"backspace", "\x7f\x08", "#8 #8"}, Case{"controls pass", "\t\x01", "#9 #1"},
        Case{"nul dropped", "a\0b"s, "a b"},
        Case{"csi arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", "0;72 0;80 0;77 0;75"},
        Case{"ss3 arrows", "\x1bOA\x1bOB\x1bOC\x1bOD", "0;72 0;80 0;77 0;75"},
        Case{"home end letters", "\x1b[H\x1b[F\x1bOH\x1bOF", "0;71 0;79 0;71 0;79"},
        Case{"home end tilde", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~", "0;71 0;79 0;71 0;79"},
        Case{"ins del pgup pgdn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "0;82 0;83 0;73 0;81"},
        Case{"f1-f4 ss3", "\x1bOP\x1bOQ\x1bOR\x1bOS", "0;59 0;60 0;61 0;62"},
        Case{"f1-f5 tilde", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", "0;59 0;60 0;61 0;62 0;63"},
        Case{"f6-f10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", "0;64 0;65 0;66 0;67 0;68"},
        Case{"linux console f1-f5", "\x1b[[A\x1b[[B\x1b[[E", "0;59 0;60 0;63"},
        Case{"modifiers ignored", "\x1b[1;5A\x1b[1;2P\x1b[15;5~", "0;72 0;59 0;63"},
        Case{"unknown keys dropped", "\x1b[24~\x1b[Z\x1b[200~x", "x"},
        Case{"reports dropped", "\x1b[?1;2c\x1b[<0;3;4Mx", "x"},
        Case{"keypad application mode", "\x1bOM\x1bOp\x1bOy\x1bOk", "#13 0 9 +"},
        Case{"alt letters as the pc's",
             "\x1bx\x1b"
             "A\x1bq\x1bm",
             "0;45 0;30 0;16 0;50"},
        Case{"escape before another key",
             "\x1b"
             "1\x1b\r",
             "#27 1 #27 #13"},
        Case{"escape twice then arrow", "\x1b\x1b[A", "#27 0;72"},
        Case{"escape broken by control", "\x1b[1\ra", "#13 a"},
        Case{"utf8 in cp437", "\xc3\xa9\xe2\x96\x91\xe2\x98\xba\xc3\x9f", "#130 #176 #1 #225"},
        Case{"utf8 not in cp437", "\xe2\x82\xac\xf0\x9f\x98\x80x", "x"},
        Case{"invalid utf8 dropped",
             "\xff\x80\xc3"
             "a\xe0\x80\xafz",
             "a z"}),
    [](const testing::TestParamInfo<Case>& info) {
      std::string name = info.param.name;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

// One feed or flush at a given time; no bytes means flush.
struct Step {
  double at;
  std::string bytes;
};

struct TimedCase {
  const char* name;
  std::vector<Step> steps;
  const char* keys;
};

void PrintTo(const TimedCase& c, std::ostream* os) { *os << c.name; }

class TimedInput : public testing::TestWithParam<TimedCase> {};

TEST_P(TimedInput, DecodesToKeyTexts) {
  KeyDecoder decoder;
  for (const Step& step : GetParam().steps) {
    if (step.bytes.empty())
      decoder.flush(step.at);
    else
      decoder.feed(step.bytes, step.at);
  }
  EXPECT_EQ(shown(decoder), GetParam().keys) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    KeyDecoder, TimedInput,
    testing::Values(
        TimedCase{"lone escape waits", {{0.0, "\x1b"}, {0.049, ""}}, ""},
        TimedCase{"lone escape after the wait", {{0.0, "\x1b"}, {0.05, ""}}, "#27"},
        TimedCase{"arrow split after escape", {{0.0, "\x1b"}, {0.01, "[A"}, {1.0, ""}}, "0;72"},
        TimedCase{"tilde key split three ways",
                  {{0.0, "\x1b["}, {0.01, "1"}, {0.02, "5~"}, {1.0, ""}},
                  "0;63"},
        TimedCase{"utf8 split", {{0.0, "\xe2\x96"}, {0.01, "\x91"}, {1.0, ""}}, "#176"},
        TimedCase{"bytes after the wait are keys", {{0.0, "\x1b"}, {0.2, "[A"}}, "#27 [ A"},
        TimedCase{"broken sequence times out", {{0.0, "\x1b[1"}, {0.1, ""}}, "#27 [ 1"},
        // ESC O begins a keypad sequence; alone after the wait it was Alt with the letter O.
        TimedCase{"alt o times out", {{0.0, "\x1bO"}, {0.1, ""}}, "0;24"},
        TimedCase{"half utf8 times out", {{0.0, "\xc3"}, {0.1, ""}, {0.2, "a"}}, "a"},
        TimedCase{"each byte restarts the wait",
                  {{0.0, "\x1b"}, {0.04, "["}, {0.08, ""}, {0.085, "B"}},
                  "0;80"}),
    [](const testing::TestParamInfo<TimedCase>& info) {
      std::string name = info.param.name;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST(KeyDecoder, DeadlineOnlyWhileSomethingIsUnfinished) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.deadline(), kNoDeadline);
  decoder.feed("a", 3.0);
  EXPECT_EQ(decoder.deadline(), kNoDeadline);
  decoder.feed("\x1b", 4.0);
  EXPECT_DOUBLE_EQ(decoder.deadline(), 4.0 + KeyDecoder::kEscapeWait);
  decoder.feed("[", 4.02);
  EXPECT_DOUBLE_EQ(decoder.deadline(), 4.02 + KeyDecoder::kEscapeWait);
  decoder.feed("D", 4.03);
  EXPECT_EQ(decoder.deadline(), kNoDeadline);
  EXPECT_EQ(shown(decoder), "a 0;75");
}

}  // namespace
}  // namespace orvex
