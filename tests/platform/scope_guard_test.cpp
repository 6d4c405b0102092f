#include "platform/scope_guard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace orvex {
namespace {

// What a guard is for: the step is undone when the scope is left by a failure too.
TEST(ScopeGuards, UndoTheirStepHoweverTheScopeIsLeft) {
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "left by a failure" : "left at its end");
    bool flag = false;
    int depth = 0;
    std::vector<int> undone;
    try {
      FlagRaised raised(flag);
      DepthRaised outer(depth);
      ScopeExit first([&] { undone.push_back(1); });
      {
        DepthRaised inner(depth);
        EXPECT_EQ(depth, 2);
      }
      ScopeExit second([&] { undone.push_back(2); });
      EXPECT_TRUE(flag);
      EXPECT_EQ(depth, 1);
      if (fails) throw std::runtime_error("step failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(flag);
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(undone, (std::vector<int>{2, 1}));
  }
}

}  // namespace
}  // namespace orvex
