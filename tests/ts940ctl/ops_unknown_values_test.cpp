// Keys whose command is built from what the transceiver reported (bank,
// channel, frequency, the memory's contents) are refused with a beep while
// it has not reported that value, rather than sending one made up.
#include <gtest/gtest.h>

#include "common/keyboard.h"
#include "tests/ts940ctl/ops_commands.h"

namespace ts940ctl::testing {
namespace {

using common::ExtendedKey;
using common::FunctionKey;

TEST(UnknownValues, KeysBuiltFromAReportAreRefusedBeforeAnyStatus) {
  const struct {
    std::string what;
    std::string before;  // keys that set the situation up, and what they send
    std::string sentBefore;
    std::string key;
  } cases[] = {
      {"F5 without a bank", "", "", FunctionKey(5)},
      {"F3 without a channel", "", "", FunctionKey(3)},
      {"F6 without a bank", "", "", FunctionKey(6)},
      {"Right without a frequency", "", "", ExtendedKey(common::scan::kRight)},
      {"Alt-M without a memory read", FunctionKey(1), "FN2;\r", ExtendedKey(common::scan::kAltM)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Ts940Fixture f(Line::kManual);  // a transceiver that does not answer
    f.StartToMainScreen();
    f.ClearWritten();
    if (!c.before.empty()) f.Key(c.before);
    const int beeps = f.vp.screen.BeepCount();
    f.Key(c.key, 600);
    if (c.key == ExtendedKey(common::scan::kAltM)) f.Type("A", 600);  // the VFO, were it asked for
    EXPECT_EQ(Commands(f), c.sentBefore);
    EXPECT_EQ(f.vp.screen.BeepCount(), beeps + 1);
  }
}

TEST(UnknownValues, AltMFromAnEmptyChannelIsRefused) {
  Ts940Fixture f;
  f.radio().SelectMemory(1, 5);  // never written
  f.StartToMainScreen();
  f.Key(FunctionKey(1));
  f.Settle();
  ASSERT_TRUE(f.model().onMemory);
  f.ClearWritten();
  const int beeps = f.vp.screen.BeepCount();
  f.Key(ExtendedKey(common::scan::kAltM));
  f.Type("B");
  EXPECT_EQ(Commands(f), "");
  EXPECT_EQ(f.vp.screen.BeepCount(), beeps + 1);
  f.Settle();
  EXPECT_EQ(f.radio().state().vfoBFreq, 7050000);
  EXPECT_TRUE(f.model().onMemory);
}

}  // namespace
}  // namespace ts940ctl::testing
