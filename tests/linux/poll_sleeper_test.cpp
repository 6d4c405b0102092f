// The real sleeper on real descriptors and the monotonic clock: it wakes for a readable source,
// a source's deadline or its own, runs the pre-sleep hooks, and turns a termination signal into
// TerminationRequested even while asleep.
#include "platform/linux/poll_sleeper.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/linux_clock.h"
#include "platform/linux/process_signals.h"

namespace orvex {
namespace {

TEST(PollSleeper, TimeoutIsRoundedUpAndNeverNegative) {
  struct Case {
    double now, wake;
    int ms;
  };
  const Case cases[] = {
      {0.0, kNoDeadline, -1}, {5.0, 4.0, 0},       {5.0, 5.0, 0},        {0.0, 0.0101, 11},
      {0.0, 0.001, 1},        {2.0, 2.0000001, 1}, {0.0, 1e12, INT_MAX}, {100.0, 100.25, 250},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PollSleeper::timeoutMs(c.now, c.wake), c.ms) << c.now << " -> " << c.wake;
}

// A pipe as a wake source; records what it was served.
class PipeSource : public WakeSource {
 public:
  PipeSource() { EXPECT_EQ(pipe(fds_), 0); }
  ~PipeSource() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  int descriptor() const override { return fds_[0]; }
  double nextDeadline() const override { return deadline; }
  void service(short revents) override {
    served.push_back(revents);
    if (revents & readiness::Readable) {
      char b;
      EXPECT_EQ(read(fds_[0], &b, 1), 1);
    }
  }
  void send() { ASSERT_EQ(write(fds_[1], "x", 1), 1); }

  double deadline = kNoDeadline;
  std::vector<short> served;

 private:
  int fds_[2] = {-1, -1};
};

class PollSleeperTest : public testing::Test {
 protected:
  LinuxClock clock;
  PollSleeper sleeper{clock};
  PipeSource source;
  std::vector<WakeSource*> sources{&source};
};

TEST_F(PollSleeperTest, SleepsUntilTheDeadline) {
  const double start = clock.now();
  sleeper.sleep(sources, start + 0.03, false);
  const double slept = clock.now() - start;
  EXPECT_GE(slept, 0.03);
  EXPECT_LT(slept, 0.5);
  ASSERT_EQ(source.served.size(), 1u);
  EXPECT_EQ(source.served[0], 0);
}

TEST_F(PollSleeperTest, WakesWhenASourceIsReadable) {
  std::thread writer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    source.send();
  });
  const double start = clock.now();
  sleeper.sleep(sources, start + 10, true);
  writer.join();
  EXPECT_LT(clock.now() - start, 2.0);
  ASSERT_EQ(source.served.size(), 1u);
  EXPECT_TRUE(source.served[0] & readiness::Readable);
}

TEST_F(PollSleeperTest, WakesAtASourcesOwnDeadline) {
  const double start = clock.now();
  source.deadline = start + 0.02;
  sleeper.sleep(sources, kNoDeadline, true);
  const double slept = clock.now() - start;
  EXPECT_GE(slept, 0.02);
  EXPECT_LT(slept, 0.5);
  EXPECT_EQ(source.served.size(), 1u);
}

TEST_F(PollSleeperTest, PreSleepHooksRunBeforeThePoll) {
  bool readyWhenHookRan = true;
  sleeper.addPreSleepHook([&] {
    pollfd fd{source.descriptor(), POLLIN, 0};
    readyWhenHookRan = poll(&fd, 1, 0) == 1;
    source.send();  // what a hook does before the sleep is seen by it
  });
  const double start = clock.now();
  sleeper.sleep(sources, start + 10, true);
  EXPECT_FALSE(readyWhenHookRan);
  EXPECT_LT(clock.now() - start, 2.0);
  ASSERT_EQ(source.served.size(), 1u);
  EXPECT_TRUE(source.served[0] & readiness::Readable);
}

// Sources ask in the portable readiness bits and are told in them, whatever poll() calls them.
class DescriptorSource : public WakeSource {
 public:
  DescriptorSource(int fd, short wants) : fd_(fd), wants_(wants) {}
  int descriptor() const override { return fd_; }
  short pollEvents() const override { return wants_; }
  void service(short revents) override { served.push_back(revents); }
  std::vector<short> served;

 private:
  int fd_;
  short wants_;
};

TEST_F(PollSleeperTest, ReadinessIsToldInThePortableBits) {
  int readable[2], writable[2], hungUp[2], closed[2];
  for (int* p : {readable, writable, hungUp, closed}) ASSERT_EQ(pipe(p), 0);
  ASSERT_EQ(write(readable[1], "x", 1), 1);
  close(hungUp[1]);
  close(closed[0]);
  struct Case {
    const char* what;
    int fd;
    short wants;
    short told;
  };
  const Case cases[] = {
      {"bytes to read", readable[0], readiness::Readable, readiness::Readable},
      {"room to write", writable[1], readiness::Writable, readiness::Writable},
      {"room, not asked for", writable[1], readiness::Readable, 0},
      {"writer gone", hungUp[0], readiness::Readable, readiness::HungUp},
      {"descriptor closed", closed[0], readiness::Readable, readiness::Invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DescriptorSource probe(c.fd, c.wants);
    std::vector<WakeSource*> one{&probe};
    sleeper.sleep(one, clock.now() + 0.02, false);
    ASSERT_EQ(probe.served.size(), 1u);
    EXPECT_EQ(probe.served[0], c.told);
  }
  for (int fd : {readable[0], readable[1], writable[0], writable[1], hungUp[0], closed[1]})
    close(fd);
}

// Termination sets a process-wide flag, so these run in a child process of their own.
class Termination : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Sleeps with nothing to wake it but `sig`, raised before the sleep or sent while asleep.
int sleepUntilTerminated(int sig, bool signalFirst) {
  LinuxClock clock;
  PollSleeper sleeper(clock);
  std::vector<WakeSource*> none;
  std::thread killer;
  if (signalFirst) {
    raise(sig);
  } else {
    killer = std::thread([sig] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      kill(getpid(), sig);
    });
  }
  int result = 0;
  try {
    sleeper.sleep(none, kNoDeadline, true);
  } catch (const TerminationRequested& t) {
    result = t.signal();
  }
  if (killer.joinable()) killer.join();
  return result;
}

TEST_F(Termination, SignalBeforeTheSleepIsRaisedAtOnce) {
  EXPECT_EXIT(std::exit(sleepUntilTerminated(SIGTERM, true)), testing::ExitedWithCode(SIGTERM), "");
}

// Ctrl+C, Ctrl+\, kill and a closed terminal all ask the program to end.
class TerminationSignal : public testing::TestWithParam<int> {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_P(TerminationSignal, WakesTheSleep) {
  const int sig = GetParam();
  EXPECT_EXIT(std::exit(sleepUntilTerminated(sig, false)), testing::ExitedWithCode(sig), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignal,
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(sigabbrev_np(info.param));
                         });

TEST_F(Termination, SecondSignalEndsTheProcess) {
  EXPECT_EXIT(
      {
        installSignalHandlers();
        raise(SIGINT);
        raise(SIGINT);
        std::exit(0);
      },
      testing::KilledBySignal(SIGINT), "");
}

}  // namespace
}  // namespace orvex
