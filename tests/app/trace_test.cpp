// The trace of a run on virtual time: every line whole, times included.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/radio_peer.h"
#include "support/scenario.h"

namespace orvex::testing {
namespace {

// One traced run, built afresh in each test that uses it. The steps of a test share it, so the
// radio's frequency, its options and the clock carry over from one step to the next. The trace
// starts before a key is typed, which is why the first look includes COM1 opening at 0.000.
struct Traced {
  explicit Traced(radio::RadioOptions options = {}) : radio(options) {
    s.com1().setPeer(&radio);
    s.pollPoint.trace().start(s.traceLines);
  }
  // The keys at `at` seconds of virtual time, then the lines written since the last look.
  std::vector<std::string> press(std::string_view keys, double at) {
    // Here at counts from the start of the scenario, not from the last step: keys at 10.0 give
    // lines stamped 10.000 although the step before ended at 1.537. Successive calls therefore
    // need rising times.
    s.keys.type(keys, at);
    s.run();
    return newLines();
  }
  std::vector<std::string> newLines() {
    std::vector<std::string> all = s.traceLines.lines();
    // After nine lines in a first step, seen is 9 and the next look starts at index 9. This needs
    // a store that does not shrink: with fewer lines than seen, the start would lie past the end
    // of the vector.
    std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(seen), all.end());
    // The mark moves even when the caller drops the result, so a bare press("x", 1.0) clears away
    // the opening lines before a test compares its own.
    seen = all.size();
    return fresh;
  }
  Scenario s;
  RadioPeer radio;
  std::size_t seen = 0;
};

// One step of a run: the keys typed at a time, what is changed before them, and the trace
// lines they give, whole.
struct Step {
  const char* keys;
  double at;
  // Runs where the last step left the clock, not at the time in at. What it changes on the radio
  // or the port stays changed for the later steps; nullptr means no change.
  std::function<void(Traced&)> before;
  std::vector<std::string> lines;
};

// Plays the steps in order on one run. A mismatch is reported and the later steps still run;
// newLines has already moved its mark, so a wrong line in one step does not shift the lines of the
// next.
void runSteps(Traced& t, const std::vector<Step>& steps) {
  for (const Step& step : steps) {
    if (step.before) step.before(t);
    EXPECT_EQ(t.press(step.keys, step.at), step.lines) << "keys " << step.keys << " at " << step.at;
  }
}

// Each answer is timed from its own request, not from the last frame sent: the set goes out at
// 10.000 and a read at 10.083, yet the ok at 10.143 is given 0.143 s. Durations come from
// unrounded times, so 10.083 to 10.227 looks like 0.144 but is written as 0.143.
TEST(Trace, RepliesArePairedWithTheirRequestsAndSilenceIsSaid) {
  Traced t;
  t.s.com1().setEcho(false);  // a line that gives us nothing back: only the radio's answers
  // The order of the steps matters: the radio keeps 7040 from the second one, and the memory step
  // and the refused set both read it back. A frame is written when its last byte is in. The ten
  // bytes of the dial's announcement, sent from 60.0, take about 8.3 ms each and so give a line at
  // 60.083, well before the step's own time of 61.
  runSteps(
      t,
      {
          {"x",
           1.0,
           nullptr,
           {
               "2026-12-20 12:00:00.000     0.000  port        COM1 opened",
               "2026-12-20 12:00:01.000     1.000  status      request begins",
               "2026-12-20 12:00:01.000     1.000  port        COM1 closed",
               "2026-12-20 12:00:01.000     1.000  port        COM1 opened",
               "2026-12-20 12:00:01.000     1.000  to radio    FE FE 28 02 03 FD  read frequency",
               "2026-12-20 12:00:01.143     1.143  from radio  FE FE 02 28 03 00 05 25 14 FD  "
               "reply frequency 14250.5 kHz in 0.143 s",
               "2026-12-20 12:00:01.268     1.268  to radio    FE FE 28 02 04 FD  read mode",
               "2026-12-20 12:00:01.395     1.395  from radio  FE FE 02 28 04 01 01 FD  reply mode "
               "USB in 0.127 s",
               "2026-12-20 12:00:01.537     1.537  status      request took 0.537 s",
           }},
          // The ok to the set frame comes while our read goes out; each answer finds its request.
          {"F7040\r",
           10.0,
           nullptr,
           {
               "2026-12-20 12:00:10.000    10.000  to radio    FE FE 28 02 05 00 00 04 07 FD  set "
               "frequency 7040 kHz",
               "2026-12-20 12:00:10.000    10.000  status      request begins",
               "2026-12-20 12:00:10.083    10.083  port        COM1 closed",
               "2026-12-20 12:00:10.083    10.083  port        COM1 opened",
               "2026-12-20 12:00:10.083    10.083  to radio    FE FE 28 02 03 FD  read frequency",
               "2026-12-20 12:00:10.143    10.143  from radio  FE FE 02 28 FB FD  ok (FB) to set "
               "frequency 7040 kHz in 0.143 s",
               "2026-12-20 12:00:10.227    10.227  from radio  FE FE 02 28 03 00 00 04 07 FD  "
               "reply frequency 7040 kHz in 0.143 s",
               "2026-12-20 12:00:10.302    10.302  to radio    FE FE 28 02 04 FD  read mode",
               "2026-12-20 12:00:10.428    10.428  from radio  FE FE 02 28 04 01 01 FD  reply mode "
               "USB in 0.127 s",
               "2026-12-20 12:00:10.570    10.570  status      request took 0.57 s",
           }},
          {"S3\r",
           30.0,
           nullptr,
           {
               "2026-12-20 12:00:30.055    30.055  to radio    FE FE 28 02 08 03 FD  select memory "
               "3",
               "2026-12-20 12:00:30.173    30.173  from radio  FE FE 02 28 FB FD  ok (FB) to "
               "select memory 3 in 0.118 s",
               "2026-12-20 12:00:30.255    30.255  to radio    FE FE 28 02 08 FD  memory mode",
               "2026-12-20 12:00:30.255    30.255  status      request begins",
               "2026-12-20 12:00:30.305    30.305  port        COM1 closed",
               "2026-12-20 12:00:30.305    30.305  port        COM1 opened",
               "2026-12-20 12:00:30.305    30.305  to radio    FE FE 28 02 03 FD  read frequency",
               "2026-12-20 12:00:30.365    30.365  from radio  FE FE 02 28 FB FD  ok (FB) to "
               "memory mode in 0.11 s",
               "2026-12-20 12:00:30.448    30.448  from radio  FE FE 02 28 03 00 00 04 07 FD  "
               "reply frequency 7040 kHz in 0.143 s",
               "2026-12-20 12:00:30.523    30.523  to radio    FE FE 28 02 04 FD  read mode",
               "2026-12-20 12:00:30.650    30.650  from radio  FE FE 02 28 04 01 01 FD  reply mode "
               "USB in 0.127 s",
               "2026-12-20 12:00:30.792    30.792  status      request took 0.537 s",
           }},
          {"R",
           40.0,
           [](Traced& t) { t.radio.model.options().silent = true; },
           {
               "2026-12-20 12:00:40.000    40.000  status      request begins",
               "2026-12-20 12:00:40.000    40.000  port        COM1 closed",
               "2026-12-20 12:00:40.000    40.000  port        COM1 opened",
               "2026-12-20 12:00:40.000    40.000  to radio    FE FE 28 02 03 FD  read frequency",
               "2026-12-20 12:00:40.100    40.100  radio       read frequency: no reply in 0.1 s",
               "2026-12-20 12:00:40.100    40.100  to radio    FE FE 28 02 04 FD  read mode",
               "2026-12-20 12:00:40.200    40.200  status      request took 0.2 s",
               "2026-12-20 12:00:40.200    40.200  radio       read mode: no reply in 0.1 s",
           }},
          {"F7050\r",
           50.0,
           [](Traced& t) {
             // The options outlive the step that set them, so the silence begun for the step at
             // 40.0 has to be lifted here, or no refusal could come.
             t.radio.model.options().silent = false;
             // A locked radio answers the set with FA and keeps its frequency: the read that
             // follows still gives 7040, not 7050.
             t.radio.model.options().locked = true;
           },
           {
               "2026-12-20 12:00:50.000    50.000  to radio    FE FE 28 02 05 00 00 05 07 FD  set "
               "frequency 7050 kHz",
               "2026-12-20 12:00:50.000    50.000  status      request begins",
               "2026-12-20 12:00:50.083    50.083  port        COM1 closed",
               "2026-12-20 12:00:50.083    50.083  port        COM1 opened",
               "2026-12-20 12:00:50.083    50.083  to radio    FE FE 28 02 03 FD  read frequency",
               "2026-12-20 12:00:50.143    50.143  from radio  FE FE 02 28 FA FD  refused (FA) to "
               "set frequency 7050 kHz in 0.143 s",
               "2026-12-20 12:00:50.227    50.227  from radio  FE FE 02 28 03 00 00 04 07 FD  "
               "reply frequency 7040 kHz in 0.143 s",
               "2026-12-20 12:00:50.302    50.302  to radio    FE FE 28 02 04 FD  read mode",
               "2026-12-20 12:00:50.428    50.428  from radio  FE FE 02 28 04 01 01 FD  reply mode "
               "USB in 0.127 s",
               "2026-12-20 12:00:50.570    50.570  status      request took 0.57 s",
           }},
          // The operator turns the dial: the radio tells everyone.
          {"",
           61.0,
           [](Traced& t) { t.radio.dialTurned(7074000, 60.0, t.s.com1()); },
           {
               "2026-12-20 12:01:00.083    60.083  from radio  FE FE 00 28 00 00 40 07 07 FD  "
               "transceive frequency 7074 kHz",
           }},
      });
}

// The program never waits for the ok to a command: going back to the keys gives up only the reads,
// so an ok that comes while the program waits for the operator still finds its command.
TEST(Trace, AnOkThatComesWhileTheProgramWaitsForKeysIsPaired) {
  Traced t;
  t.s.com1().setEcho(false);
  t.press("x", 1.0);
  // After # a set brings no status request, as the lines at 10.000 show, so the program is idle at
  // the keys when the ok arrives. With the silent radio, the set of 20.000 has waited exactly one
  // second at 21.000, which is still inside the window; the wake at 21.5 finds it overdue and
  // writes 1.5 s. That line falls to the step at 22.0 because the run at 20.0 ended before it.
  runSteps(t, {
                  {"#", 5.0, nullptr, {}},
                  {"F7040\r",
                   10.0,
                   nullptr,
                   {
                       "2026-12-20 12:00:10.000    10.000  to radio    FE FE 28 02 05 00 00 04 07 "
                       "FD  set frequency 7040 kHz",
                       "2026-12-20 12:00:10.143    10.143  from radio  FE FE 02 28 FB FD  ok (FB) "
                       "to set frequency 7040 kHz in 0.143 s",
                   }},
                  // A command the radio leaves unanswered is given up once it has had its second,
                  // at the next wake of the program (the panel's clock, on the half second).
                  {"F7050\r",
                   20.0,
                   [](Traced& t) { t.radio.model.options().silent = true; },
                   {
                       "2026-12-20 12:00:20.000    20.000  to radio    FE FE 28 02 05 00 00 05 07 "
                       "FD  set frequency 7050 kHz",
                   }},
                  {"x",
                   22.0,
                   nullptr,
                   {
                       // a key of no command, so that the clock runs on to it
                       "2026-12-20 12:00:21.500    21.500  radio       set frequency 7050 kHz: no "
                       "reply in 1.5 s",
                   }},
              });
}

// The echo is left on here, so each frame sent on COM1 comes back and is traced apart from the
// radio's answer: six bytes sent at 10.000 are back at 10.050.
TEST(Trace, OurEchoTerminalBytesAndErrorNumbers) {
  Traced t;
  t.press("x", 1.0);
  // In the second step B opens the terminal on COM2, A goes out as 41 and Esc ends it; a status
  // request then takes the program back to COM1. In the last step the absent port ends the request
  // at once: after the error line there is no frame and no line saying how long the request took.
  runSteps(
      t,
      {
          {"R",
           10.0,
           nullptr,
           {
               "2026-12-20 12:00:10.000    10.000  status      request begins",
               "2026-12-20 12:00:10.000    10.000  port        COM1 closed",
               "2026-12-20 12:00:10.000    10.000  port        COM1 opened",
               "2026-12-20 12:00:10.000    10.000  to radio    FE FE 28 02 03 FD  read frequency",
               "2026-12-20 12:00:10.050    10.050  echo        FE FE 28 02 03 FD  read frequency",
               "2026-12-20 12:00:10.143    10.143  from radio  FE FE 02 28 03 00 05 25 14 FD  "
               "reply frequency 14250.5 kHz in 0.143 s",
               "2026-12-20 12:00:10.208    10.208  to radio    FE FE 28 02 04 FD  read mode",
               "2026-12-20 12:00:10.258    10.258  echo        FE FE 28 02 04 FD  read mode",
               "2026-12-20 12:00:10.335    10.335  from radio  FE FE 02 28 04 01 01 FD  reply mode "
               "USB in 0.127 s",
               "2026-12-20 12:00:10.417    10.417  status      request took 0.417 s",
           }},
          // The far end's echo of the key still comes in while its port closes: it is a byte, no
          // frame. With a silent radio our echo wakes the reply handler, whose wait is the one
          // traced.
          {"BA\x1b",
           20.0,
           [](Traced& t) { t.radio.model.options().silent = true; },
           {
               "2026-12-20 12:00:20.000    20.000  terminal    terminal mode on COM2 begins",
               "2026-12-20 12:00:20.000    20.000  port        COM1 closed",
               "2026-12-20 12:00:20.000    20.000  port        COM2 opened",
               "2026-12-20 12:00:20.000    20.000  to terminal  41",
               "2026-12-20 12:00:20.000    20.000  terminal    terminal mode ends",
               "2026-12-20 12:00:20.000    20.000  status      request begins",
               "2026-12-20 12:00:20.008    20.008  from terminal  41",
               "2026-12-20 12:00:20.008    20.008  port        COM2 closed",
               "2026-12-20 12:00:20.008    20.008  port        COM1 opened",
               "2026-12-20 12:00:20.008    20.008  to radio    FE FE 28 02 03 FD  read frequency",
               "2026-12-20 12:00:20.058    20.058  echo        FE FE 28 02 03 FD  read frequency",
               "2026-12-20 12:00:20.217    20.217  radio       read frequency: no reply in 0.208 s",
               "2026-12-20 12:00:20.217    20.217  to radio    FE FE 28 02 04 FD  read mode",
               "2026-12-20 12:00:20.267    20.267  echo        FE FE 28 02 04 FD  read mode",
               "2026-12-20 12:00:20.425    20.425  status      request took 0.425 s",
               "2026-12-20 12:00:20.425    20.425  radio       read mode: no reply in 0.208 s",
           }},
          {"R",
           30.0,
           [](Traced& t) { t.s.com1().setPresent(false); },
           {
               "2026-12-20 12:00:30.000    30.000  status      request begins",
               "2026-12-20 12:00:30.000    30.000  port        COM1 closed",
               "2026-12-20 12:00:30.000    30.000  error       68 Device unavailable (COM1)",
           }},
      });
}

// Noise while the program waits for the operator is written once the line has been quiet, with
// the time it came, and not held back until the next frame.
TEST(Trace, NoiseOnAnIdleLineIsWrittenWhenTheLineIsQuiet) {
  Traced t;
  t.press("x", 1.0);
  // The first byte is in at 5.008, and that is the time the line carries, although the second byte
  // comes later and the line is written later still. No key is typed, so the noise meets an idle
  // program.
  t.s.com1().transmit(std::string("\x13\x37", 2), 5.0);
  t.s.run();
  EXPECT_EQ(t.newLines(), std::vector<std::string>{
                              "2026-12-20 12:00:05.008     5.008  from radio  13 37  fragment"});
}

TEST(Trace, ATraceThatCannotBeWrittenStopsWithoutAPromptAndTheProgramGoesOn) {
  Traced t;
  t.press("x", 1.0);
  // Taken while the store still accepts lines; finding the same number at the end proves that
  // neither the failure nor anything after it added a line.
  std::size_t written = t.s.traceLines.lines().size();
  ASSERT_GT(written, 0u);
  t.s.traceLines.full = true;
  // Makes index 4 below count from the set frame and not from the frames of the first status
  // request.
  t.s.com1().clearSent();
  t.press("F7040\r", 10.0);
  EXPECT_FALSE(t.s.pollPoint.trace().on());
  EXPECT_EQ(t.s.pollPoint.trace().failure(), "TRACE: No space left on device");
  EXPECT_EQ(t.s.row(19).substr(0, 50), std::string(50, ' '));  // the date and time stand beside
  for (int r = 20; r <= 24; ++r) EXPECT_EQ(t.s.row(r), std::string(80, ' ')) << "row " << r;
  EXPECT_EQ(t.s.program.services.status.frequencyText, " 7040 KHz");
  // Bytes 0 to 3 are FE FE 28 02, so byte 4 is the command, 05 for setting the frequency: the
  // radio was still sent its command after the write had failed.
  EXPECT_EQ(hex(std::string(1, static_cast<char>(t.s.com1().sent().at(4).value))), "05");
  // Nothing more is tried once it has failed.
  t.s.traceLines.full = false;
  // The store accepts lines again, yet the count must stay as it was: the trace does not start
  // again by itself.
  t.press("R", 20.0);
  EXPECT_EQ(t.s.traceLines.lines().size(), written);
}

TEST(Trace, TracingChangesNoByteOrItsTime) {
  // Plays one fixed script on a fresh scenario and returns what has to agree: each byte sent on
  // either port with its time, and row 25 of the screen.
  auto run = [](bool traced) {
    Scenario s;
    RadioPeer radio;
    s.com1().setPeer(&radio);
    if (traced) s.pollPoint.trace().start(s.traceLines);
    for (auto [keys, at] : {std::pair<const char*, double>{"x", 1.0},
                            {"F7040\r", 10.0},
                            {"MC", 20.0},
                            {"BAB\x1b", 30.0},
                            {"S3\r", 40.0}}) {
      s.keys.type(keys, at);
      s.run();
    }
    std::vector<std::pair<double, int>> bytes;
    for (const SentByte& b : s.com1().sent()) bytes.push_back({b.time, b.value});
    for (const SentByte& b : s.com2().sent()) bytes.push_back({b.time, b.value});
    return std::make_pair(bytes, s.row(25));
  };
  auto plain = run(false);
  auto traced = run(true);
  // Two empty lists would be equal as well, so this makes sure there is something to compare.
  ASSERT_FALSE(plain.first.empty());
  // The times are compared as exact doubles, with no tolerance. That works because the clock is
  // virtual: the same steps give the same values.
  EXPECT_EQ(traced.first, plain.first);
  EXPECT_EQ(traced.second, plain.second);
}

TEST(TraceTexts, WallClockSecondsAndLineLayout) {
  LocalTime justAfterMidnight{2027, 1, 1, 0.25};
  EXPECT_EQ(traceWallText(justAfterMidnight, 0), "2027-01-01 00:00:00.250");
  // The second argument counts back from the given moment: 0.25 - 0.5 is -0.25, a quarter of a
  // second before midnight, so day, month and year all step back.
  EXPECT_EQ(traceWallText(justAfterMidnight, 0.5), "2026-12-31 23:59:59.750");
  EXPECT_EQ(traceWallText({2026, 3, 1, 3600.0}, 7200.0), "2026-02-28 23:00:00.000");
  // Noon less 0.4 ms is 11:59:59.9996; rounding to milliseconds has to carry through to the hour
  // and not leave 60 in the seconds.
  EXPECT_EQ(traceWallText({2026, 12, 20, 43200.0}, 0.0004), "2026-12-20 12:00:00.000");
  // Rounded to three decimals with trailing zeros dropped, so 0.1433 gives 0.143. Less than half a
  // millisecond gives 0, and so does a negative time.
  const std::pair<double, const char*> seconds[] = {{0.1, "0.1"}, {0.1433, "0.143"}, {0.2, "0.2"},
                                                    {12, "12"},   {0.0004, "0"},     {-1, "0"}};
  for (auto [value, text] : seconds) EXPECT_EQ(traceSeconds(value), text) << value;
  // The time written is the second argument, not the 0 in the record. It is right-aligned in ten
  // characters; the name is filled up to ten and followed by two spaces, so a longer one such as
  // "to terminal" pushes its detail to the right.
  EXPECT_EQ(traceLineText("W", 1234.5, {0, "to radio", "FE FD  fragment"}),
            "W  1234.500  to radio    FE FD  fragment");
}

}  // namespace
}  // namespace orvex::testing
