// Frequency entry, VFO switching and the mode menu, driven through the keys
// against the simulated TS-940S.
#include <gtest/gtest.h>

#include "tests/ts940ctl/ops_commands.h"

namespace ts940ctl::testing {
namespace {

class FrequencyModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.StartToMainScreen();
    f.ClearWritten();
  }
  std::string Commands() { return testing::Commands(f); }
  Ts940Fixture f;
};

TEST_F(FrequencyModeTest, FrequencyAndModeForTheVfoInUseGoOutInOneLine) {
  f.radio().SetVfoMode(0, 1);  // LSB, so that the change shows
  f.Settle();
  ASSERT_TRUE(f.Shows(7, 23, "LSB"));
  f.ClearWritten();
  f.Type("F");
  EXPECT_TRUE(f.Shows(20, 35, "FREQUENCY", 15));
  EXPECT_TRUE(f.Shows(14, 30, "Which VFO (A/B)? ", 15));
  f.Type("a");
  EXPECT_TRUE(f.Shows(14, 47, "a"));
  EXPECT_TRUE(f.Shows(15, 9, "What frequency do you wish in MHZ? (One decimal point only)"));
  EXPECT_TRUE(f.Shows(16, 25, "Freq. in Mhz.? "));
  f.Type("14.2\r");
  // The mode menu, with the VFO letter as the key last read.
  EXPECT_TRUE(f.Shows(14, 22, "LSB = 1                         AM = 4", 13));
  EXPECT_TRUE(f.Shows(15, 22, "USB = 2                         FM = 5", 13));
  EXPECT_TRUE(f.Shows(16, 23, "CW = 3     ", 13));
  EXPECT_TRUE(f.Shows(16, 34, "Which(1-6)?", 15));
  EXPECT_TRUE(f.Shows(16, 46, "a", 13));  // as typed, though the command carries "A"
  f.Type("2");
  EXPECT_EQ(Commands(), "FA00014200000;MD2;\r");
  EXPECT_TRUE(f.Shows(20, 35, "FREQUENCY", 7));
  EXPECT_TRUE(f.Shows(21, 35, "MODE", 7));
  EXPECT_TRUE(f.Shows(14, 1, std::string(80, ' ')));
  EXPECT_TRUE(f.Shows(5, 27, " 14.200.00", 13));
  EXPECT_TRUE(f.Shows(8, 23, "USB"));  // the mode column shows the choice at once
  EXPECT_TRUE(f.Shows(7, 23, "   "));
  EXPECT_EQ(f.model().vfoA.hz, 14200000);

  // The simulator took both, and the read-out follows at the next polls.
  f.Settle();
  EXPECT_EQ(f.radio().state().vfoAFreq, 14200000);
  EXPECT_EQ(f.radio().state().vfoAMode, 2);
  EXPECT_TRUE(f.Shows(8, 23, "USB"));
  EXPECT_TRUE(f.Shows(5, 27, " 14.200.00", 13));
}

TEST_F(FrequencyModeTest, OtherVfoGetsTheFrequencyAloneAndOnlyThePanelChanges) {
  const std::string row5 = f.Text(5, 17, 34);
  f.Type("F");
  f.Type("b");
  f.Type("7\r");
  EXPECT_EQ(Commands(), "FB00007000000;\r");  // lower-case letter sent as upper case
  EXPECT_EQ(f.model().vfoB.hz, 7000000);
  EXPECT_TRUE(f.Shows(4, 53, "V-B  7.000.00"));
  EXPECT_EQ(f.Text(5, 17, 34), row5);  // no mode menu, read-out untouched
  f.Settle();
  EXPECT_EQ(f.radio().state().vfoBFreq, 7000000);
}

TEST_F(FrequencyModeTest, AFrequencyEnteredForTheOtherVfoStaysWithIt) {
  f.Type("F");
  f.Type("b");
  f.Type("7\r");
  f.Settle();
  f.Type("R");  // a status change, decoded while VFO A is in use
  f.Settle();
  f.Type("V");  // VFO B in use: the panel is drawn again, VFO A on row 4
  f.Settle();
  EXPECT_TRUE(f.Shows(4, 53, "V-A 14.195.00 US"));
  EXPECT_TRUE(f.Shows(5, 53, "V-B  7.000.00 LS"));
}

TEST_F(FrequencyModeTest, EntriesRefusedOrCutBeforeTheyAreSent) {
  struct Case {
    const char* typed;
    const char* sent;  // "" = refused, asked again
  };
  const Case cases[] = {
      {".15", "FB00000150000;\r"},      {"0.15", "FB00000150000;\r"},
      {"29.99999", "FB00029999990;\r"}, {"14.123456", "FB00014123450;\r"},
      {"30", ""},                       {"0.1", ""},
      {"1.2.3", ""},                    {"-5", ""},
      {"14/2", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    f.ClearWritten();
    const int beeps = f.vp.screen.BeepCount();
    f.Type("F");
    f.Type("B");
    f.Type(std::string(c.typed) + "\r");
    EXPECT_EQ(Commands(), c.sent);
    if (*c.sent == '\0') {
      EXPECT_EQ(f.vp.screen.BeepCount(), beeps + 1);
      EXPECT_TRUE(f.Shows(16, 25, "Freq. in Mhz.?             "));  // blanked, asked again
      f.Type("\r");  // an empty line cancels
      EXPECT_EQ(Commands(), "");
      EXPECT_TRUE(f.Shows(20, 35, "FREQUENCY", 7));
      EXPECT_TRUE(f.Shows(16, 1, std::string(80, ' ')));
    }
  }
}

TEST_F(FrequencyModeTest, VfoQuestionRefusesOtherKeysAndCancelsOnEscOrTimeout) {
  f.Type("F");
  const int beeps = f.vp.screen.BeepCount();
  f.Type("x");
  EXPECT_EQ(f.vp.screen.BeepCount(), beeps + 1);
  EXPECT_TRUE(f.Shows(14, 30, "Which VFO (A/B)? x"));
  f.Type("\x1b");
  EXPECT_TRUE(f.Shows(14, 1, std::string(80, ' ')));
  EXPECT_TRUE(f.Shows(20, 35, "FREQUENCY", 7));

  f.Type("F");
  f.RunFor(6000);  // no key within the wait
  EXPECT_TRUE(f.Shows(14, 1, std::string(80, ' ')));
  EXPECT_TRUE(f.Shows(20, 35, "FREQUENCY", 7));
  EXPECT_EQ(Commands(), "");
}

TEST_F(FrequencyModeTest, CancelledModeQuestionStillSendsTheFrequency) {
  f.Type("F");
  f.Type("A");
  f.Type("21.3\r");
  f.Type("\x1b");
  EXPECT_EQ(Commands(), "FA00021300000;\r");
  EXPECT_TRUE(f.Shows(21, 35, "MODE", 7));
}

TEST_F(FrequencyModeTest, ModeMenuExchangesAmAndFmAndRefusesOtherKeys) {
  const std::pair<const char*, const char*> cases[] = {
      {"1", "MD1;\r"}, {"3", "MD3;\r"}, {"4", "MD5;\r"}, {"5", "MD4;\r"}, {"6", "MD6;\r"},
  };
  for (const auto& [key, sent] : cases) {
    SCOPED_TRACE(key);
    f.ClearWritten();
    f.Type("m");
    EXPECT_TRUE(f.Shows(21, 35, "MODE", 15));
    EXPECT_TRUE(f.Shows(16, 46, " "));  // nothing read yet
    f.Type(key);
    EXPECT_EQ(Commands(), sent);
    EXPECT_TRUE(f.Shows(21, 35, "MODE", 7));
  }
  // AM (code 5) lights row 10, FM (code 4) row 11 at once.
  f.Type("M");
  f.Type("4");
  EXPECT_TRUE(f.Shows(10, 23, "AM"));

  f.ClearWritten();
  const int beeps = f.vp.screen.BeepCount();
  f.Type("M");
  for (const char* key : {"0", "7", "x"}) f.Type(key);
  EXPECT_EQ(f.vp.screen.BeepCount(), beeps + 3);
  EXPECT_TRUE(f.Shows(16, 46, "x"));  // the refused key stays shown
  f.Type("\x1b");
  EXPECT_EQ(Commands(), "");
}

TEST_F(FrequencyModeTest, VfoKeyAlternatesAndShowsTheNextChoice) {
  f.Type("V", 1);
  EXPECT_EQ(Commands(), "FN1;\r");
  EXPECT_TRUE(f.Shows(19, 39, "A", 15));  // until the poll redraws the source line
  f.Settle();
  EXPECT_EQ(f.radio().state().function, 1);
  f.ClearWritten();
  f.Type("v");
  EXPECT_EQ(Commands(), "FN0;\r");
  f.Settle();
  EXPECT_EQ(f.radio().state().function, 0);
}

}  // namespace
}  // namespace ts940ctl::testing
