#include "common/testing/virtual_platform.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace common::testing {
namespace {

TEST(ProgramRunnerTest, WaitingCostsOnlyVirtualTime) {
  VirtualPlatform vp;
  std::int64_t wokeAt = -1;
  ProgramRunner run(vp, [&] {
    vp.clock.WaitUntil(3'600'000);  // an hour
    wokeAt = vp.clock.NowMs();
    return 4;
  });
  run.RunFor(3'599'999);
  EXPECT_FALSE(run.Finished());
  EXPECT_EQ(vp.clock.NowMs(), 3'599'999);
  run.RunFor(1);
  ASSERT_TRUE(run.Finished());
  EXPECT_EQ(wokeAt, 3'600'000);
  EXPECT_EQ(run.ExitCode(), 4);
}

TEST(ProgramRunnerTest, KeysAndSerialInputEndAWaitEarly) {
  VirtualPlatform vp;
  std::vector<std::int64_t> wakes;
  ProgramRunner run(vp, [&] {
    vp.serial.Open({"sim", 4800, 1});
    for (int i = 0; i < 2; ++i) {
      vp.clock.WaitUntil(10'000);
      wakes.push_back(vp.clock.NowMs());
      vp.keys.ReadKey();
      vp.serial.Read(vp.serial.Waiting());
    }
    return 0;
  });
  vp.keys.TypeAt(1500, "x");
  vp.serial.InjectAt(2500, "IF;");
  run.RunFor(5000);
  ASSERT_TRUE(run.Finished());
  EXPECT_EQ(wakes, (std::vector<std::int64_t>{1500, 2500}));
}

TEST(ProgramRunnerTest, ExceptionInTheProgramReachesTheTest) {
  VirtualPlatform vp;
  ProgramRunner run(vp, [&]() -> int {
    vp.clock.WaitUntil(100);
    throw std::runtime_error("link broken");
  });
  try {
    run.RunFor(200);
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "link broken");
  }
}

TEST(ProgramRunnerTest, RunnerStopsAProgramThatNeverEnds) {
  VirtualPlatform vp;
  {
    ProgramRunner run(vp, [&] {
      for (;;) vp.clock.WaitUntil(vp.clock.NowMs() + 1000);
      return 0;
    });
    run.RunFor(10'000);
    EXPECT_FALSE(run.Finished());
  }  // destroying the runner unwinds the program thread
  SUCCEED();
}

TEST(ProgramRunnerTest, RunUntilStopsWhenTheConditionHolds) {
  VirtualPlatform vp;
  ProgramRunner run(vp, [&] {
    vp.clock.WaitUntil(700);
    vp.screen.PrintAt(1, 1, "ready");
    vp.clock.WaitUntil(1'000'000);
    return 0;
  });
  EXPECT_TRUE(run.RunUntil([&] { return vp.screen.Text(1, 1, 5) == "ready"; }, 5000));
  EXPECT_LE(vp.clock.NowMs(), 710);
  EXPECT_FALSE(run.RunUntil([] { return false; }, 100));
}

}  // namespace
}  // namespace common::testing
