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
    if (revents & POLLIN) {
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
  EXPECT_TRUE(source.served[0] & POLLIN);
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
  EXPECT_TRUE(source.served[0] & POLLIN);
}

// Termination sets a process-wide flag, so these run in a child process of their own.
class Termination : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

int sleepUntilTerminated(bool signalFirst) {
  LinuxClock clock;
  PollSleeper sleeper(clock);
  std::vector<WakeSource*> none;
  std::thread killer;
  if (signalFirst) {
    raise(SIGTERM);
  } else {
    killer = std::thread([] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      kill(getpid(), SIGHUP);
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
  EXPECT_EXIT(std::exit(sleepUntilTerminated(true)), testing::ExitedWithCode(SIGTERM), "");
}

TEST_F(Termination, SignalWakesTheSleep) {
  EXPECT_EXIT(std::exit(sleepUntilTerminated(false)), testing::ExitedWithCode(SIGHUP), "");
}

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
