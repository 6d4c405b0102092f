// Tones on an ALSA device: the samples of a tone, what reaches a real ALSA playback device (the
// file plugin, which keeps every sample it is given), when the device is opened, and the bell
// taking over where no device opens.
#include "platform/linux/alsa_tone.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/square_wave.h"
#include "platform/virtual/recording_tone.h"
#include "platform/virtual/virtual_clock.h"

namespace orvex {
namespace {

int signChanges(const std::vector<std::int16_t>& samples) {
  int changes = 0;
  for (std::size_t i = 1; i < samples.size(); ++i)
    if ((samples[i - 1] < 0) != (samples[i] < 0)) ++changes;
  return changes;
}

TEST(SquareWave, PitchAndLengthOfTheProgramsTones) {
  struct Case {
    double hertz, seconds;
    std::size_t samples;  // the length rounded to a sample at 48 kHz
  };
  const Case cases[] = {
      {2500, kClockTick, 2637},     // the key beep
      {50, 5 * kClockTick, 13187},  // the error tone
      {800, 0.25, 12000},           // a printed character 7
      {37, 1.0, 48000},             // the lowest pitch the console takes
      {1000, 0.0, 0},
  };
  for (const Case& c : cases) {
    const std::vector<std::int16_t> wave = squareWave(c.hertz, c.seconds, 48000, 1000);
    ASSERT_EQ(wave.size(), c.samples) << c.hertz;
    if (wave.empty()) continue;
    EXPECT_EQ(wave.front(), 1000) << c.hertz;
    for (std::int16_t s : wave) ASSERT_TRUE(s == 1000 || s == -1000) << c.hertz;
    // Two sign changes a period: the pitch, to within the part period at the end.
    EXPECT_NEAR(signChanges(wave), 2 * c.hertz * c.seconds, 1.0) << c.hertz;
  }
}

class AlsaToneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/alsa_tone_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    path_ = folder_ + "/tones.raw";
  }
  void TearDown() override {
    std::remove(path_.c_str());
    rmdir(folder_.c_str());
  }
  // The file plugin over the null device: raw samples into path_, as fast as they are written.
  std::string fileDevice() const { return "file:'" + path_ + "',raw"; }
  bool recorded() const { return access(path_.c_str(), F_OK) == 0; }
  std::vector<std::int16_t> recording() const {
    std::ifstream in(path_, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> samples(bytes.size() / 2);
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(samples.size() * 2),
              reinterpret_cast<char*>(samples.data()));
    return samples;
  }

  VirtualClock clock_;
  RecordingTone bell_{clock_};
  std::string folder_, path_;
};

TEST_F(AlsaToneTest, TonesReachTheDeviceWholeAndInOrder) {
  {
    AlsaTone tones(clock_, bell_, fileDevice(), 0);
    tones.play(2500, kClockTick);
    EXPECT_TRUE(tones.onDevice());
    // The next tone follows on the device; nothing is left waiting for the poll point.
    tones.play(50, 5 * kClockTick);
    EXPECT_EQ(tones.nextDeadline(), kNoDeadline);
  }
  std::vector<std::int16_t> expected =
      squareWave(2500, kClockTick, AlsaTone::kRate, AlsaTone::kAmplitude);
  const std::vector<std::int16_t> error =
      squareWave(50, 5 * kClockTick, AlsaTone::kRate, AlsaTone::kAmplitude);
  expected.insert(expected.end(), error.begin(), error.end());
  const std::vector<std::int16_t> got = recording();
  ASSERT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
  EXPECT_TRUE(bell_.tones.empty());
}

TEST_F(AlsaToneTest, OpensAtItsDeadlineNotWhenMade) {
  AlsaTone tones(clock_, bell_, fileDevice(), 0.05);
  EXPECT_DOUBLE_EQ(tones.nextDeadline(), 0.05);
  clock_.advanceTo(0.02);
  tones.service(0);
  EXPECT_FALSE(tones.onDevice());
  EXPECT_FALSE(recorded());
  clock_.advanceTo(0.05);
  tones.service(0);
  EXPECT_TRUE(tones.onDevice());
  EXPECT_TRUE(recorded());
  // Once open it asks the poll point for nothing while no tone waits.
  EXPECT_EQ(tones.nextDeadline(), kNoDeadline);
}

TEST_F(AlsaToneTest, ATonePlayedBeforeTheDeadlineOpensTheDevice) {
  AlsaTone tones(clock_, bell_, fileDevice(), 10);
  tones.play(2500, kClockTick);
  EXPECT_TRUE(tones.onDevice());
  EXPECT_TRUE(bell_.tones.empty());
}

TEST_F(AlsaToneTest, WithoutADeviceEveryToneGoesToTheBell) {
  AlsaTone tones(clock_, bell_, "orvex_no_such_device", 0);
  tones.service(0);
  EXPECT_FALSE(tones.onDevice());
  EXPECT_EQ(tones.nextDeadline(), kNoDeadline);
  tones.play(2500, kClockTick);
  tones.play(50, 5 * kClockTick);
  ASSERT_EQ(bell_.tones.size(), 2u);
  EXPECT_EQ(bell_.tones[0].hertz, 2500);
  EXPECT_EQ(bell_.tones[1].hertz, 50);
  EXPECT_DOUBLE_EQ(bell_.tones[1].seconds, 5 * kClockTick);
}

// A playback device that takes at most `room` frames until the test makes more room, as a full
// device does, or refuses every write with `refusal`.
struct PcmState {
  std::vector<std::int16_t> taken;
  std::size_t room = SIZE_MAX;
  long refusal = 0;
  int writes = 0;
  bool closed = false;
};

class PcmDouble : public PcmPlayback {
 public:
  explicit PcmDouble(PcmState& state) : state_(state) {}
  bool open(const std::string&, unsigned& rate, double& period) override {
    rate = AlsaTone::kRate;
    period = 0.05;
    return true;
  }
  long write(const std::int16_t* samples, std::size_t frames) override {
    ++state_.writes;
    if (state_.refusal != 0) return state_.refusal;
    const std::size_t n = std::min(frames, state_.room);
    if (n == 0) return -EAGAIN;
    state_.taken.insert(state_.taken.end(), samples, samples + n);
    state_.room -= n;
    return static_cast<long>(n);
  }
  bool prepare() override { return true; }
  void close() override { state_.closed = true; }

 private:
  PcmState& state_;
};

class TonePlayerTest : public ::testing::Test {
 protected:
  std::vector<std::int16_t> wave(double hertz, double seconds) const {
    return squareWave(hertz, seconds, AlsaTone::kRate, AlsaTone::kAmplitude);
  }
  // Runs the poll point's refills until nothing waits.
  void refill(AlsaTone& tones) {
    for (int i = 0; i < 100 && tones.nextDeadline() != kNoDeadline; ++i) {
      clock_.advanceTo(tones.nextDeadline());
      tones.service(0);
    }
  }

  VirtualClock clock_;
  RecordingTone bell_{clock_};
  PcmState pcm_;
  AlsaTone tones_{clock_, bell_, "double", 0, std::make_unique<PcmDouble>(pcm_)};
};

// A tone that comes while part of the last one still waits for room follows that part: nothing of
// either is lost.
TEST_F(TonePlayerTest, AToneArrivingBehindAPartlyWrittenOneFollowsItsRest) {
  pcm_.room = 1000;
  tones_.play(2500, kClockTick);
  ASSERT_EQ(pcm_.taken.size(), 1000u);
  EXPECT_NE(tones_.nextDeadline(), kNoDeadline) << "the rest waits for a refill";
  tones_.play(50, 5 * kClockTick);
  pcm_.room = SIZE_MAX;
  refill(tones_);
  std::vector<std::int16_t> expected = wave(2500, kClockTick);
  const std::vector<std::int16_t> error = wave(50, 5 * kClockTick);
  expected.insert(expected.end(), error.begin(), error.end());
  EXPECT_EQ(pcm_.taken.size(), expected.size());
  EXPECT_TRUE(pcm_.taken == expected);
  EXPECT_TRUE(bell_.tones.empty());
}

// A full device (-EAGAIN) is waited for, a period at a time: the device is kept and the tone
// reaches it whole once there is room.
TEST_F(TonePlayerTest, AFullDeviceIsWaitedForNotGivenUp) {
  pcm_.room = 0;
  tones_.play(2500, kClockTick);
  EXPECT_TRUE(tones_.onDevice());
  EXPECT_DOUBLE_EQ(tones_.nextDeadline(), clock_.now() + 0.05);
  clock_.advanceTo(clock_.now() + 0.05);
  tones_.service(0);
  EXPECT_TRUE(tones_.onDevice()) << "still full at the first refill";
  pcm_.room = SIZE_MAX;
  refill(tones_);
  EXPECT_TRUE(pcm_.taken == wave(2500, kClockTick));
  EXPECT_EQ(tones_.nextDeadline(), kNoDeadline);
  EXPECT_TRUE(bell_.tones.empty());
  EXPECT_FALSE(pcm_.closed);
}

// A device that fails a write is closed for good: that tone and every later one go to the bell.
TEST_F(TonePlayerTest, ADeviceThatFailsAWriteGivesWayToTheBell) {
  pcm_.refusal = -EIO;
  tones_.play(2500, kClockTick);
  EXPECT_FALSE(tones_.onDevice());
  EXPECT_TRUE(pcm_.closed);
  const int writes = pcm_.writes;
  tones_.play(50, 5 * kClockTick);
  EXPECT_EQ(pcm_.writes, writes) << "the device is not tried again";
  ASSERT_EQ(bell_.tones.size(), 2u);
  EXPECT_EQ(bell_.tones[0].hertz, 2500);
  EXPECT_EQ(bell_.tones[1].hertz, 50);
}

}  // namespace
}  // namespace orvex
