/*
 * Reads recorded bus traffic from text and checks both the line counts of the reading and the
 * summary printed from it. Text goes through readRecording, whose result is added to a BusSummary
 * that returns its report as lines. Two formats are covered, the dated trace with a direction
 * column and the plain log of seconds and bytes, along with lines that fit neither and the bound
 * on line length.
 */
#include "linkcheck/bus_summary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvex::linkcheck {
namespace {

// Starts a fresh summary on each call, so no counts carry over between tests. With answers false
// the report leaves out the "answered" and "no reply" lines.
std::vector<std::string> summaryOf(std::string_view text, bool answers = true) {
  Recording r = readRecording(text);
  BusSummary summary;
  summary.add(r);
  return summary.lines(answers);
}

// Two runs appended to one trace: the second one's clock starts again, and its unanswered mode
// request is not taken for the first one's.
const char kTrace[] =
    "2026-12-20 12:00:00.000     0.000  trace       orvex 1.0.0 begins\n"
    "2026-12-20 12:00:01.000     1.000  status      request begins\n"
    "2026-12-20 12:00:01.000     1.000  to radio    FE FE 28 02 03 FD  read frequency\n"
    "2026-12-20 12:00:01.050     1.050  echo        FE FE 28 02 03 FD  read frequency\n"
    "2026-12-20 12:00:01.143     1.143  from radio  FE FE 02 28 03 00 05 25 14 FD  reply ...\n"
    "2026-12-20 12:00:01.208     1.208  to radio    FE FE 28 02 04 FD  read mode\n"
    "2026-12-20 12:00:10.000    10.000  to radio    FE FE 28 02 05 00 00 05 07 FD  set ...\n"
    "2026-12-20 12:00:10.143    10.143  from radio  FE FE 02 28 FA FD  refused (FA) ...\n"
    "2026-12-20 12:00:10.200    10.200  from radio  FC FC FC  collision (FC)\n"
    "2026-12-20 12:00:10.300    10.300  from radio  FE FE 02  fragment\n"
    "2026-12-20 12:00:20.000    20.000  to terminal  41 42\n"
    "a line of something else\n"
    "2026-12-20 12:05:00.000     0.000  trace       orvex 1.0.0 begins\n"
    "2026-12-20 12:05:01.000     1.000  to radio    FE FE 28 02 04 FD  read mode\n"
    "2026-12-20 12:05:01.100     1.100  to radio    FE FE 28 02 03 FD  read frequency\n"
    "2026-12-20 12:05:01.300     1.300  from radio  FE FE 02 28 03 00 05 25 14 FD  reply ...\n"
    "2026-12-20 12:05:01.400     1.400  from radio  FE FE 02 28 04 01 FD  reply mode USB\n";

// Five requests and four replies make the 9 frames; the echo line is not counted, or read
// frequency would be 3. The answer times are 0.143, 0.143 for the refusal, which counts as an
// answer, and 1.300 - 1.100 = 0.2, so the median is 0.143. The mode reply at 1.400 follows a newer
// frequency request, so it counts as a frame but answers nothing, which leaves both mode requests
// without a reply.
TEST(Decode, ATraceOfTwoRunsSummedUp) {
  Recording r = readRecording(kTrace);
  EXPECT_EQ(r.lines, 17);
  EXPECT_EQ(r.unreadable, 1);
  EXPECT_EQ(summaryOf(kTrace), (std::vector<std::string>{
                                   "frames: 9",
                                   "  read frequency: 2",
                                   "  read mode: 2",
                                   "  refused (FA): 1",
                                   "  reply frequency: 2",
                                   "  reply mode: 1",
                                   "  set frequency: 1",
                                   "answered: 3, median 0.143 s, slowest 0.2 s",
                                   "no reply: 2",
                                   "refusals (FA): 1",
                                   "collisions (FC): 1",
                                   "fragments: 1",
                               }));
}

// The log holds requests without replies, so timing answers would report every one as unanswered.
// The note after the last frame's bytes must not make its line unreadable.
TEST(Decode, TheSimulatedRadiosFrameLogHasNoAnswersToCount) {
  const char log[] =
      "0.298 FE FE 28 02 03 FD\n"
      "0.508 FE FE 28 02 04 FD\n"
      "1.094 FE FE 28 02 05 00 00 04 07 FD\n"
      "1.500 FE FE 44 E0 03 FD (not for us)\n";
  Recording r = readRecording(log);
  EXPECT_EQ(r.unreadable, 0);
  EXPECT_EQ(r.traceLines, 0);
  EXPECT_EQ(summaryOf(log, false), (std::vector<std::string>{
                                       "frames: 4",
                                       "  from another address E0h: read frequency: 1",
                                       "  read frequency: 1",
                                       "  read mode: 1",
                                       "  set frequency: 1",
                                       "refusals (FA): 0",
                                       "collisions (FC): 0",
                                       "fragments: 0",
                                   }));
}

// One broken part spoils the whole line: the lone digit in the first line discards the FE FE
// before it too, so no pieces are kept.
TEST(Decode, LinesOfNeitherKindAreCountedNotRead) {
  const char text[] =
      "2026-12-20 12:00:01.000     1.000  to radio    FE FE 2  read frequency\n"
      "0.5 GG\n"
      "12:00 FE FE\n";
  Recording r = readRecording(text);
  EXPECT_EQ(r.lines, 3);
  EXPECT_EQ(r.unreadable, 3);
  EXPECT_TRUE(r.pieces.empty());
}

// A line is read up to 64 KB (a frame log line padded with blanks to exactly that is still one);
// a longer one is counted as neither kind, and the lines after it are read as ever.
TEST(Decode, ALineLongerThan64KilobytesIsNotRead) {
  const std::string frame = "0.1 FE FE 28 E0 03 FD";
  // The frame text has 21 characters, and blanks fill the rest so that the line without its
  // newline is exactly at the bound.
  const std::string atBound = frame + std::string(kLongestRecordingLine - frame.size(), ' ');
  // The middle line is one blank over the bound and is the one unreadable line. The short line
  // after it shows that reading resumes at the next newline, giving 2 pieces from 3 lines.
  Recording r = readRecording(atBound + "\n" + atBound + " \n" + frame + "\n");
  EXPECT_EQ(r.lines, 3);
  EXPECT_EQ(r.unreadable, 1);
  EXPECT_EQ(r.pieces.size(), 2u);
}

}  // namespace
}  // namespace orvex::linkcheck
