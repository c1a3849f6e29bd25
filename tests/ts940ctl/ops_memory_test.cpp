// Memory operation: F1 in and out, channel and bank steps, memory writes and
// copying a channel to a VFO.
#include <gtest/gtest.h>

#include <vector>

#include "common/keyboard.h"
#include "tests/ts940ctl/ops_commands.h"

namespace ts940ctl::testing {
namespace {

using common::ExtendedKey;
using common::FunctionKey;

class MemoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.radio().SetVfoFrequency(0, 14250000);
    f.StartToMainScreen();
    f.Settle();
    f.ClearWritten();
  }
  Ts940Fixture f;
};

TEST_F(MemoryTest, F1EntersMemoryAndReturnsToTheVfoUsedBefore) {
  f.Type("V");  // VFO B in use
  f.Settle();
  f.ClearWritten();
  f.Key(FunctionKey(1), 1);
  EXPECT_EQ(Commands(f), "FN2;\r");
  EXPECT_TRUE(f.Shows(14, 12, "You may write the memory data to a VFO by using ALT-M.", 13));
  EXPECT_TRUE(f.Shows(17, 10, "Some keys have been locked out during the Memory function.", 13));
  EXPECT_TRUE(f.Shows(19, 6, "MEMORY", 15));
  EXPECT_TRUE(f.Shows(4, 25, "MEMORY BANK 1 CH 0", 14));
  f.Settle();
  EXPECT_EQ(f.radio().state().function, 2);

  // Keys refused in memory operation change nothing, F1 goes back to B.
  f.ClearWritten();
  f.Key(common::ExtendedKey(common::scan::kRight), 400);
  f.Type("F", 50);
  EXPECT_EQ(Commands(f), "");
  f.Key(FunctionKey(1), 1);
  EXPECT_EQ(Commands(f), "FN1;\r");
  EXPECT_TRUE(f.Shows(19, 6, "MEMORY", 7));
  EXPECT_TRUE(f.Shows(17, 1, std::string(79, ' ')));
  EXPECT_TRUE(f.Shows(4, 25, " VFO-B"));
  f.Settle();
  EXPECT_EQ(f.radio().state().function, 1);
}

TEST_F(MemoryTest, LeavingAMemoryEnteredByTheScanWorksOnTheVfoTheTransceiverReports) {
  f.Type("V");  // VFO B in use
  f.Settle();
  f.Key(FunctionKey(7));  // the memory scan puts the transceiver on the memories
  f.Settle(1500);
  ASSERT_TRUE(f.model().onMemory);
  f.Key(FunctionKey(7));
  f.Settle();
  f.ClearWritten();
  f.Key(FunctionKey(1), 1);
  EXPECT_EQ(Commands(f), "FN0;\r");
  EXPECT_TRUE(f.Shows(4, 25, " VFO-A ")) << "the source line names the VFO selected";
  f.Settle();
  ASSERT_EQ(f.radio().state().function, 0);
  EXPECT_TRUE(f.Shows(4, 25, " VFO-A "));
  EXPECT_TRUE(f.Shows(5, 53, "V-A 14.250.00")) << "the VFO in use is the live row";
  f.ClearWritten();
  f.Key(common::ExtendedKey(common::scan::kRight), 400);
  EXPECT_EQ(Commands(f), "FA00014250010;\r");
  f.Settle();
  EXPECT_EQ(f.radio().state().vfoAFreq, 14250010);
  EXPECT_EQ(f.radio().state().vfoBFreq, 7050000) << "VFO B keeps its frequency";
}

TEST_F(MemoryTest, BankAndChannelStepsWrapAndRepeatWithinTheWindow) {
  f.radio().SelectMemory(4, 9);
  f.Settle();
  f.ClearWritten();
  f.Key(FunctionKey(5), 100);
  EXPECT_EQ(Commands(f), "MC109;\r");  // bank 4 wraps to 1
  EXPECT_TRUE(f.Shows(21, 6, "M. BANK+", 15));
  EXPECT_TRUE(f.Shows(4, 36, " 1 ", 15));
  f.Key(FunctionKey(5), 400);  // pressed again within the window: one more step
  EXPECT_EQ(Commands(f), "MC109;\rMC209;\r");
  EXPECT_TRUE(f.Shows(21, 6, "M. BANK+", 7));
  EXPECT_TRUE(f.Shows(4, 36, " 2 ", 7));

  f.ClearWritten();
  f.Key(FunctionKey(3), 400);
  EXPECT_EQ(Commands(f), "MC200;\r");  // channel 9 wraps to 0
  EXPECT_TRUE(f.Shows(20, 6, "M. CHNL+", 7));
  f.Settle();
  EXPECT_EQ(f.radio().state().bank, 2);
  EXPECT_EQ(f.radio().state().channel, 0);
}

TEST_F(MemoryTest, WriteCurrentSettings) {
  f.Key(FunctionKey(9));
  EXPECT_TRUE(f.Shows(23, 6, "M. WRITE", 15));
  EXPECT_TRUE(f.Shows(14, 20, "Save C)urrent settings to memory"));
  EXPECT_TRUE(f.Shows(16, 30, "(C/N) ?"));
  f.Type("c");
  EXPECT_TRUE(f.Shows(15, 20, "Memory BANK (1-4)? "));
  f.Type("5");  // refused
  f.Type("2");
  EXPECT_TRUE(f.Shows(15, 45, "Memory CHANNEL (0-9)? "));
  f.Type("x");  // refused
  f.Type("7");
  const std::string sent = Commands(f);
  EXPECT_EQ(sent, "MW020700014250000200000;\r");
  EXPECT_EQ(sent.size(), 25u);  // 24 characters and the CR
  EXPECT_TRUE(f.Shows(23, 6, "M. WRITE", 7));
  f.Settle();
  EXPECT_EQ(f.radio().state().channels[1][7], (sim::Ts940Channel{14250000, 2}));
}

TEST_F(MemoryTest, WriteNewConfiguration) {
  f.Key(FunctionKey(9));
  f.Type("N");
  f.Type("1");
  f.Type("0");
  EXPECT_TRUE(f.Shows(14, 5, "What frequency do you wish entered? (Maximum of decimal point allowed)"));
  EXPECT_TRUE(f.Shows(15, 25, "Freq. in Mhz? "));
  const int beeps = f.vp.screen.BeepCount();
  f.Type("14/2\r");  // refused like every character that is not a digit or the point
  f.Type("31\r");    // out of range
  EXPECT_EQ(f.vp.screen.BeepCount(), beeps + 2);
  EXPECT_TRUE(f.Shows(15, 38, std::string(15, ' ')));
  f.Type("7.05\r");
  EXPECT_TRUE(f.Shows(16, 5, "Which mode; LSB=1  USB=2  CW=3  AM=4  FM=5  FSK=6 - WHICH (1-6)? "));
  f.Type("4");
  EXPECT_EQ(Commands(f), "MW0100000070500005" "00000;\r");
  f.Settle();
  EXPECT_EQ(f.radio().state().channels[0][0], (sim::Ts940Channel{7050000, 5}));
}

TEST_F(MemoryTest, EveryWriteQuestionCancels) {
  // Keys up to the question that is left unanswered (no key within 5 s).
  const std::vector<std::string> upTo[] = {
      {}, {"C"}, {"C", "1"}, {"N"}, {"N", "1"}, {"N", "1", "2", "7\r"},
  };
  for (const auto& keys : upTo) {
    SCOPED_TRACE(keys.size());
    f.ClearWritten();
    f.Key(FunctionKey(9));
    for (const std::string& k : keys) f.Type(k);
    f.RunFor(6000);
    EXPECT_EQ(Commands(f), "");
    EXPECT_TRUE(f.Shows(23, 6, "M. WRITE", 7));
    EXPECT_TRUE(f.Shows(14, 1, std::string(80, ' ')));
  }
  f.Key(FunctionKey(9));
  f.Type("N");
  f.Type("1");
  f.Type("2");
  f.Type("\r");  // empty frequency line
  f.Type("\x1b");
  EXPECT_EQ(Commands(f), "");
  EXPECT_TRUE(f.Shows(23, 6, "M. WRITE", 7));
}

TEST(MemoryWriteBeforeAnyStatus, CurrentSettingsAreRefusedUntilAReportHasCome) {
  // A silent transceiver: there are no current settings to save, and a write
  // built from nothing would erase the channel.
  Ts940Fixture f(Line::kManual);
  f.StartToMainScreen();
  f.ClearWritten();
  const int beeps = f.vp.screen.BeepCount();
  f.Key(FunctionKey(9));
  f.Type("C");
  f.Type("1");
  f.Type("1");
  EXPECT_EQ(Commands(f), "");
  EXPECT_EQ(f.vp.screen.BeepCount(), beeps + 3) << "C refused like any other bad answer";
  EXPECT_TRUE(f.Shows(16, 30, "(C/N) ?"));
  f.Type("\x1b");

  Report r;  // 14.195.00 USB
  for (int i = 0; i < 2; ++i) {
    f.vp.serial.Inject(PollReply(r));
    f.RunFor(250);
  }
  f.ClearWritten();
  f.Key(FunctionKey(9));
  f.Type("C");
  f.Type("1");
  f.Type("1");
  EXPECT_EQ(Commands(f), "MW010100014195000200000;\r");
}

TEST_F(MemoryTest, AltMCopiesTheChannelToAVfoAndLeavesMemory) {
  f.Key(ExtendedKey(common::scan::kAltM));
  EXPECT_EQ(Commands(f), "");  // outside memory operation: nothing

  f.radio().SetChannel(1, 3, {7050000, 3});
  f.radio().SelectMemory(1, 3);
  f.Key(FunctionKey(1));
  f.Settle();
  f.ClearWritten();
  f.Key(ExtendedKey(common::scan::kAltM));
  EXPECT_TRUE(f.Shows(15, 30, "Which VFO (A or B)? ", 15));
  f.Type("b");
  EXPECT_EQ(Commands(f), "FN1;\rFB00007050000;MD3;\r");
  // The status request follows at once.
  EXPECT_NE(f.Written().find("FB00007050000;MD3;\rLK;HD;MS;IF;\r"), std::string::npos);
  EXPECT_FALSE(f.model().onMemory);
  EXPECT_TRUE(f.Shows(19, 6, "MEMORY", 7));
  f.Settle();
  EXPECT_EQ(f.radio().state().function, 1);
  EXPECT_EQ(f.radio().state().vfoBFreq, 7050000);
  EXPECT_EQ(f.radio().state().vfoBMode, 3);
}

TEST_F(MemoryTest, AStepRightAfterAltMWorksOnTheVfoCopiedTo) {
  f.radio().SetChannel(1, 3, {7050000, 3});
  f.radio().SelectMemory(1, 3);
  f.Key(FunctionKey(1));
  f.Settle();
  f.Key(ExtendedKey(common::scan::kAltM));
  f.ClearWritten();
  f.vp.keys.Type("a");
  // Before a poll has reported the transceiver on VFO A.
  f.vp.keys.KeyAt(f.vp.clock.NowMs() + 30, ExtendedKey(common::scan::kRight));
  f.RunFor(600);
  EXPECT_EQ(Commands(f), "FN0;\rFA00007050000;MD3;\rFA00007050010;\r");
  f.Settle();
  EXPECT_EQ(f.radio().state().vfoAFreq, 7050010);
  EXPECT_EQ(f.radio().state().vfoBFreq, 7050000) << "VFO B keeps its frequency";
}

// Before a poll has reported the VFO again, the keys work on the VFO that
// F1 has just selected: a step tunes it, V switches away from it and F1
// keeps it as the VFO to come back to.
TEST_F(MemoryTest, KeysRightAfterLeavingMemoryWorkOnTheVfoSelected) {
  const struct {
    bool onB;  // the VFO in use before memory operation
    std::string key;
    std::string sent;
  } cases[] = {
      {false, ExtendedKey(common::scan::kRight), "FN0;\rFA00014250010;\r"},
      {false, "V", "FN0;\rFN1;\r"},
      {true, FunctionKey(1), "FN1;\rFN2;\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    if (c.onB) f.Type("V");
    f.Settle();
    f.Key(FunctionKey(1), 800);
    f.ToPollStart();
    f.ClearWritten();
    f.vp.keys.Type(FunctionKey(1));
    f.vp.keys.KeyAt(f.vp.clock.NowMs() + 100, c.key);
    f.RunFor(600);
    EXPECT_EQ(Commands(f), c.sent);
    if (c.key == FunctionKey(1)) {
      f.Settle();
      f.ClearWritten();
      f.Key(FunctionKey(1), 1);
      EXPECT_EQ(Commands(f), "FN1;\r") << "back to the VFO in use before";
    }
    f.Settle();
    EXPECT_EQ(f.radio().state().vfoBFreq, 7050000) << "VFO B keeps its frequency";
    if (f.radio().state().function != 0) f.Type("V");
    f.Settle();
    ASSERT_EQ(f.radio().state().function, 0);
  }
  EXPECT_EQ(f.radio().state().vfoAFreq, 14250010);
}

TEST_F(MemoryTest, AltMQuestionCancels) {
  f.Key(FunctionKey(1));
  f.Settle();
  f.ClearWritten();
  f.Key(ExtendedKey(common::scan::kAltM));
  f.Type("\x1b");
  EXPECT_EQ(Commands(f), "");
  EXPECT_TRUE(f.Shows(15, 30, std::string(21, ' ')));
  EXPECT_TRUE(f.model().onMemory);
}

}  // namespace
}  // namespace ts940ctl::testing
