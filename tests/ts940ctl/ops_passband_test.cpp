// VBT and slope tuning: mode checks, percentages, bar pictures, the lock
// notices on row 25 and their release.
#include <gtest/gtest.h>

#include "common/keyboard.h"
#include "tests/ts940ctl/ops_commands.h"
#include "ts940ctl/ops/op_support.h"

namespace ts940ctl::testing {
namespace {

using common::FunctionKey;

const std::string kLine(1, ops::kVerticalLine);
std::string Shades(int n) { return std::string(n, ops::kShade); }

const char* const kVbtLocked = "The VBT TUNE CONTROL is locked. Use ^C to return to normal operation.";
const char* const kSlopeLocked = "The SLOPE TUNE CONTROL is locked. Use ^C to return to normal operation.";
const char* const kBothLocked = "Both the VBT and SLOPE TUNE CTRL'S are locked. Use ^C to return to normal.";

class PassbandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.StartToMainScreen();
    f.Settle();
    f.ClearWritten();
  }
  void UseMode(int mode) {
    f.radio().SetVfoMode(0, mode);
    f.Settle();
    ASSERT_EQ(f.model().mode, static_cast<kenwood::Mode>(mode));
    f.ClearWritten();
  }
  Ts940Fixture f;
};

TEST_F(PassbandTest, WrongModeShowsANoticeOnly) {
  f.Key(FunctionKey(4), 100);  // USB
  EXPECT_TRUE(f.Shows(15, 15, "VBT tuning is only operational in the CW or FSK modes!", 15));
  f.RunFor(1500);
  EXPECT_TRUE(f.Shows(15, 1, std::string(80, ' ')));
  UseMode(3);
  f.Key(FunctionKey(2), 100);
  EXPECT_TRUE(f.Shows(15, 10, "Slope tuning is only available during Side Band operation!", 15));
  f.RunFor(1500);
  EXPECT_TRUE(f.Shows(15, 1, std::string(80, ' ')));
  EXPECT_EQ(Commands(f), "");
}

TEST_F(PassbandTest, VbtSetsTheValueShowsTheBarsAndLocks) {
  UseMode(3);
  f.Key(FunctionKey(4));
  EXPECT_TRUE(f.Shows(14, 1, "If the VBT control has been operated manually, the display may not be correct.", 13));
  EXPECT_TRUE(f.Shows(4, 53, "VBT     " + kLine, 15));
  EXPECT_TRUE(f.Shows(5, 53, Shades(8), 7));
  EXPECT_TRUE(f.Shows(5, 61, kLine, 15));
  EXPECT_TRUE(f.Shows(5, 62, Shades(8), 7));
  EXPECT_TRUE(f.Shows(20, 21, "VBT", 15));
  EXPECT_TRUE(f.Shows(16, 10, "What percentage of bandpass do you wish (1-100%) ? "));
  f.Type("50\r");
  EXPECT_EQ(Commands(f), "VB15;\r");
  EXPECT_TRUE(f.Shows(5, 53, "    " + Shades(4) + kLine + Shades(4) + "    "));
  EXPECT_TRUE(f.Shows(5, 57, Shades(4) + kLine + Shades(4), 15));
  EXPECT_TRUE(f.Shows(25, 3, kVbtLocked, 13));
  EXPECT_TRUE(f.Shows(20, 21, "VBT", 7));
  EXPECT_TRUE(f.Shows(14, 1, std::string(80, ' ')));
  f.RunFor(2000);
  EXPECT_TRUE(f.Shows(4, 53, "V-"));  // the VFO panel is back
  EXPECT_TRUE(f.Shows(25, 3, kVbtLocked, 13));
  f.Settle();
  EXPECT_EQ(f.radio().state().vbt, 15);

  // Locked: the next F4 shows the last setting and no warning.
  f.Key(FunctionKey(4));
  EXPECT_TRUE(f.Shows(14, 1, std::string(80, ' ')));
  EXPECT_TRUE(f.Shows(5, 57, Shades(4) + kLine + Shades(4)));
  f.Type("100\r");
  EXPECT_EQ(Commands(f), "VB15;\rVB00;\r");
}

TEST_F(PassbandTest, PercentagesRefusedByRangeThenByDigits) {
  UseMode(6);
  f.Key(FunctionKey(4));
  const std::string notice = std::string(18, ' ') + "TRY AGAIN!!!" + std::string(31, ' ');
  for (const char* typed : {"150", "0", "1.5", "5%"}) {
    SCOPED_TRACE(typed);
    const int beeps = f.vp.screen.BeepCount();
    f.Type(std::string(typed) + "\r", 100);
    EXPECT_EQ(f.vp.screen.BeepCount(), beeps + 1);
    EXPECT_TRUE(f.Shows(16, 10, notice));
    f.RunFor(2000);
    EXPECT_TRUE(f.Shows(16, 10, "What percentage of bandpass do you wish (1-100%) ? "));
  }
  f.Type("\r");  // an empty line ends it without sending
  EXPECT_EQ(Commands(f), "");
  EXPECT_TRUE(f.Shows(20, 21, "VBT", 7));
  EXPECT_TRUE(f.Shows(4, 53, "V-"));
  EXPECT_TRUE(f.Shows(25, 1, std::string(80, ' ')));
}

TEST_F(PassbandTest, SlopeLowAfterVbtLocksBothAndCtrlCReleases) {
  UseMode(3);
  f.Key(FunctionKey(4));
  f.Type("50\r", 2100);
  UseMode(1);
  f.Key(FunctionKey(2));
  EXPECT_TRUE(f.Shows(14, 1, "If the SLOPE control has been operated manually, the display may not be correct.", 13));
  EXPECT_TRUE(f.Shows(4, 53, "SLOPE   " + kLine, 15));
  EXPECT_TRUE(f.Shows(16, 20, "Adjust the LOW or HIGH SLOPE (H/L)? ", 15));
  EXPECT_TRUE(f.Shows(19, 21, "SLOPE T.", 15));
  f.Type("q");  // refused
  f.Type("l");
  EXPECT_TRUE(f.Shows(16, 10, "What percentage of LOW SLOPE tuning do you wish (1-100%) ? "));
  f.Type("100\r");
  EXPECT_EQ(Commands(f), "SL00;\r");
  EXPECT_TRUE(f.Shows(5, 53, Shades(8), 15));
  EXPECT_TRUE(f.Shows(5, 61, kLine, 15));
  EXPECT_TRUE(f.Shows(5, 62, Shades(8), 7));
  EXPECT_TRUE(f.Shows(25, 3, kBothLocked, 13));
  f.RunFor(2000);
  EXPECT_TRUE(f.Shows(4, 53, "V-"));

  f.ClearWritten();
  f.Type("\x03");
  EXPECT_EQ(Commands(f), "LO;\r");
  EXPECT_TRUE(f.Shows(25, 1, std::string(80, ' ')));
  EXPECT_FALSE(f.app->operations().vbtLocked);
  EXPECT_FALSE(f.app->operations().slopeLocked);
  f.Settle();
  EXPECT_FALSE(f.radio().state().passbandManual);
  UseMode(3);
  f.Key(FunctionKey(4));  // the manual-operation warning is back
  EXPECT_TRUE(f.Shows(14, 1, "If the VBT control has been operated manually"));
}

TEST_F(PassbandTest, SlopeHighRefusalsAndTheSlopeNotice) {
  f.Key(FunctionKey(2));
  f.Type("H");
  f.Type("0\r", 100);  // out of range
  EXPECT_TRUE(f.Shows(16, 10, std::string(18, ' ') + "TRY AGAIN!!!" + std::string(34, ' ')));
  f.RunFor(2000);
  EXPECT_TRUE(f.Shows(16, 10, "What percentage of HIGH SLOPE tuning do you wish (1-100%) ? "));
  f.Type("5%\r", 100);  // passes the range, refused by the digit check
  EXPECT_TRUE(f.Shows(16, 10, std::string(18, ' ') + "TRY AGAIN!!!" + std::string(32, ' ')));
  f.RunFor(2000);
  f.Type("25\r");
  EXPECT_EQ(Commands(f), "SH23;\r");
  EXPECT_TRUE(f.Shows(5, 53, Shades(8), 7));
  EXPECT_TRUE(f.Shows(5, 62, Shades(2) + "      "));
  EXPECT_TRUE(f.Shows(5, 61, kLine + Shades(2), 15));
  EXPECT_TRUE(f.Shows(25, 3, kSlopeLocked, 13));
  f.Settle(2500);
  EXPECT_EQ(f.radio().state().highSlope, 23);
}

TEST_F(PassbandTest, SlopeQuestionCancels) {
  f.Key(FunctionKey(2));
  f.RunFor(6000);
  EXPECT_TRUE(f.Shows(16, 1, std::string(80, ' ')));
  EXPECT_TRUE(f.Shows(19, 21, "SLOPE T.", 7));
  EXPECT_TRUE(f.Shows(4, 53, "V-"));
  EXPECT_EQ(Commands(f), "");
}

}  // namespace
}  // namespace ts940ctl::testing
