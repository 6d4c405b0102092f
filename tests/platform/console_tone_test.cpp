#include "platform/console_fixture.h"
#include "platform/error.h"

namespace orvex::testing {
namespace {

using ConsoleTone = ConsoleTest;

TEST_F(ConsoleTone, SecondToneStartsWhenTheFirstEnds) {
  clock.time = 100;
  console.tone(2500, 1);
  console.tone(50, 5);
  console.tone(800, 2);
  ASSERT_EQ(tones.played.size(), 3u);
  EXPECT_DOUBLE_EQ(tones.played[0].start, 100);
  EXPECT_DOUBLE_EQ(tones.played[0].seconds, kClockTick);
  EXPECT_DOUBLE_EQ(tones.played[1].start, 100 + kClockTick);
  EXPECT_EQ(tones.played[1].hertz, 50);
  EXPECT_DOUBLE_EQ(tones.played[1].seconds, 5 * kClockTick);
  EXPECT_DOUBLE_EQ(tones.played[2].start, 100 + 6 * kClockTick);
  EXPECT_EQ(eventServes, 0);
}

TEST_F(ConsoleTone, ToneDoesNotWaitOnceTheLastHasEnded) {
  console.tone(2500, 1);
  clock.time = 10;
  console.tone(2500, 1);
  ASSERT_EQ(tones.played.size(), 2u);
  EXPECT_DOUBLE_EQ(tones.played[1].start, 10);
  EXPECT_EQ(sleeper.sleeps, 0);
}

TEST_F(ConsoleTone, HertzBelow37IsIllegal) {
  try {
    console.tone(36, 1);
    ADD_FAILURE() << "no error";
  } catch (const PlatformError& e) {
    EXPECT_EQ(e.number(), errnum::IllegalFunctionCall);
  }
  EXPECT_TRUE(tones.played.empty());
}

}  // namespace
}  // namespace orvex::testing
