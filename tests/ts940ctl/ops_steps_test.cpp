// Frequency and offset steps with their repeat windows, RIT, XIT and
// clearing the offset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/keyboard.h"
#include "tests/ts940ctl/ops_commands.h"
#include "ts940ctl/ops/op_support.h"

namespace ts940ctl::testing {
namespace {

using common::ExtendedKey;
namespace scan = common::scan;

class StepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.radio().SetVfoFrequency(0, 14250000);
    f.StartToMainScreen();
    f.Settle();
    f.ClearWritten();
  }
  Ts940Fixture f;
};

TEST_F(StepsTest, OneRightArrowSendsOneStepAndTheLegendReturnsAfterTheWindow) {
  f.Key(ExtendedKey(scan::kRight), 100);
  EXPECT_EQ(Commands(f), "FA00014250010;\r");
  EXPECT_TRUE(f.Shows(19, 67, "INC. FREQUENCY", 15));
  EXPECT_TRUE(f.Shows(12, 55, "UP", 15));
  f.RunFor(300);  // five passes of 55 ms without the key
  EXPECT_TRUE(f.Shows(19, 67, "INC. FREQUENCY", 7));
  EXPECT_TRUE(f.Shows(12, 50, "       "));
  EXPECT_EQ(Commands(f), "FA00014250010;\r");
  f.Settle();
  EXPECT_EQ(f.radio().state().vfoAFreq, 14250010);
}

TEST_F(StepsTest, EachKeyStepsByItsAmount) {
  const std::tuple<std::string, const char*, int, int> cases[] = {
      {ExtendedKey(scan::kLeft), "FA00014249990;\r", 20, 67},
      {"6", "FA00014250100;\r", 19, 67},
      {"4", "FA00014249900;\r", 20, 67},
      {ExtendedKey(scan::kCtrlRight), "FA00014251000;\r", 19, 67},
      {ExtendedKey(scan::kCtrlLeft), "FA00014249000;\r", 20, 67},
      {"+", "FA00014260000;\r", 19, 67},
      {"-", "FA00014240000;\r", 20, 67},
  };
  for (const auto& [key, sent, row, col] : cases) {
    SCOPED_TRACE(sent);
    f.radio().SetVfoFrequency(0, 14250000);
    f.Settle();
    f.ClearWritten();
    f.Key(key, 50);
    EXPECT_EQ(Commands(f), sent);
    EXPECT_EQ(f.Fg(row, col), 15);
    f.RunFor(400);
  }
  EXPECT_TRUE(f.Shows(12, 50, "       "));
  EXPECT_TRUE(f.Shows(20, 67, "DEC. FREQUENCY", 7));
}

TEST_F(StepsTest, HeldPlusStepsFromTheLastValueSent) {
  // Auto-repeat: the same key every 40 ms for a while.
  for (int i = 0; i < 4; ++i) f.vp.keys.TypeAt(f.vp.clock.NowMs() + 40 * i, "+");
  // The transceiver's report does not move meanwhile: the run must not re-read it.
  f.RunFor(600);
  EXPECT_EQ(Commands(f),
            "FA00014260000;\rFA00014270000;\rFA00014280000;\rFA00014290000;\r");
}

TEST_F(StepsTest, TapsBetweenPollsStepFromTheLastValueSent) {
  // Each tap comes after the repeat window has closed and so starts a run of
  // its own, before a poll asked after the previous step has been answered.
  const struct {
    std::vector<std::string> keys;
    const char* sent;
  } cases[] = {
      {std::vector<std::string>(6, ExtendedKey(scan::kRight)),
       "FA00014250010;\rFA00014250020;\rFA00014250030;\r"
       "FA00014250040;\rFA00014250050;\rFA00014250060;\r"},
      {{"4", "-"}, "FA00014249900;\rFA00014239900;\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    f.radio().SetVfoFrequency(0, 14250000);
    f.Settle();
    f.ClearWritten();
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      f.vp.keys.KeyAt(f.vp.clock.NowMs() + 330 * static_cast<std::int64_t>(i) + 1, c.keys[i]);
    }
    f.RunFor(330 * static_cast<std::int64_t>(c.keys.size()) + 300);
    EXPECT_EQ(Commands(f), c.sent);
  }
}

TEST_F(StepsTest, ALetterWithTheSameCodeCountsAsARepeat) {
  f.Key(ExtendedKey(scan::kLeft), 30);
  f.Type("K", 400);  // code 75, as the scan code of Left
  EXPECT_EQ(Commands(f), "FA00014249990;\rFA00014249980;\r");
}

TEST_F(StepsTest, OtherKeysInTheWindowAreDropped) {
  f.Key(ExtendedKey(scan::kRight), 30);
  f.Type("R", 400);
  EXPECT_EQ(Commands(f), "FA00014250010;\r");  // no RIT command either
  EXPECT_FALSE(f.model().rit);
}

TEST_F(StepsTest, OffsetStepsRepeatWhileHeld) {
  f.Key(ExtendedKey(scan::kUp), 20);
  EXPECT_TRUE(f.Shows(21, 67, "INC. OFF SET", 15));
  f.Key(ExtendedKey(scan::kUp), 400);
  EXPECT_EQ(Commands(f), "RU;\rRU;\r");
  EXPECT_TRUE(f.Shows(21, 67, "INC. OFF SET", 7));
  f.ClearWritten();
  f.Key(ExtendedKey(scan::kDown), 20);
  EXPECT_TRUE(f.Shows(22, 67, "DEC. OFF SET", 15));
  f.RunFor(400);
  EXPECT_EQ(Commands(f), "RD;\r");
  f.Settle();
  EXPECT_EQ(f.radio().state().offset, 10);
}

TEST_F(StepsTest, RitAndXitToggleTheirThreePlaces) {
  f.Type("R", 1);
  EXPECT_EQ(Commands(f), "RT1;\r");
  for (auto [row, col] : {std::pair{4, 44}, {7, 60}, {19, 50}}) EXPECT_TRUE(f.Shows(row, col, "RIT", 15));
  f.Type("X", 1);
  EXPECT_EQ(Commands(f), "RT1;\rXT1;\r");
  for (auto [row, col] : {std::pair{4, 48}, {7, 64}, {20, 50}}) EXPECT_TRUE(f.Shows(row, col, "XIT", 15));
  f.Settle();
  EXPECT_TRUE(f.radio().state().rit);
  EXPECT_TRUE(f.radio().state().xit);
  f.ClearWritten();
  f.Type("r", 1);
  f.Type("x", 1);
  EXPECT_EQ(Commands(f), "RT0;\rXT0;\r");
  EXPECT_TRUE(f.Shows(4, 44, "   "));
  EXPECT_TRUE(f.Shows(7, 64, "   "));
  EXPECT_TRUE(f.Shows(19, 50, "RIT", 7));
  EXPECT_TRUE(f.Shows(20, 50, "XIT", 7));
}

TEST_F(StepsTest, ClearOffsetOnlyWhenTheOffsetIsNotZero) {
  f.Type("C");
  EXPECT_EQ(Commands(f), "");
  f.Key(ExtendedKey(scan::kUp), 400);
  f.Settle();
  ASSERT_NE(f.model().offsetHz.value_or(0), 0);
  f.ClearWritten();
  f.Type("c", 100);
  EXPECT_EQ(Commands(f), "RC;\r");
  EXPECT_TRUE(f.Shows(23, 67, "CLR. OFF SET", 15));
  f.RunFor(400);
  EXPECT_TRUE(f.Shows(23, 67, "CLR. OFF SET", 7));
  f.Settle();
  EXPECT_EQ(f.radio().state().offset, 0);
}

}  // namespace
}  // namespace ts940ctl::testing
