// Programme scan with its range check, memory scan and scan hold.
#include <gtest/gtest.h>

#include "common/keyboard.h"
#include "tests/ts940ctl/ops_commands.h"

namespace ts940ctl::testing {
namespace {

using common::FunctionKey;

class ScansTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.radio().SetChannel(1, 9, {14000000, 2});
    f.radio().SetChannel(1, 0, {14350000, 2});
    f.StartToMainScreen();
    f.Settle();
    f.ClearWritten();
  }
  Ts940Fixture f;
};

TEST_F(ScansTest, ProgrammeScanReadsBothEdgesChecksAndStarts) {
  f.Key(FunctionKey(6), 500);
  EXPECT_EQ(Commands(f), "MR0109;\rMR0100;\rSC1;\r");
  EXPECT_TRUE(f.Shows(16, 17, "Scanning between 14.000.00 Mhz and 14.350.00 Mhz.", 13));
  EXPECT_TRUE(f.Shows(14, 20, "Only F6 or F8 will be accepted at this time.", 13));
  EXPECT_TRUE(f.Shows(5, 56, " 14.000.00 US"));
  EXPECT_TRUE(f.Shows(21, 21, "PG. SCAN", 15));
  f.Settle();
  EXPECT_TRUE(f.radio().state().programScan);
  EXPECT_TRUE(f.Shows(7, 50, "Pg.S", 15));

  // Hold and release, then F6 stops, clears the hold and gives the mode back.
  f.ClearWritten();
  f.Key(FunctionKey(8), 20);
  EXPECT_TRUE(f.Shows(7, 55, "Hold", 31));
  EXPECT_TRUE(f.Shows(22, 21, "S. HOLD", 31));
  f.Key(FunctionKey(8), 20);
  EXPECT_TRUE(f.Shows(7, 55, "    "));
  EXPECT_TRUE(f.Shows(22, 21, "S. HOLD", 7));
  f.Key(FunctionKey(8), 20);
  f.Key(FunctionKey(6), 20);
  EXPECT_EQ(Commands(f), "HD1;\rHD0;\rHD1;\rSC0;\r");
  EXPECT_FALSE(f.model().hold);
  EXPECT_TRUE(f.Shows(8, 23, "USB"));
  EXPECT_TRUE(f.Shows(14, 1, std::string(80, ' ')));
  f.Settle();
  EXPECT_FALSE(f.radio().state().programScan);
}

TEST_F(ScansTest, ThePanelKeepsTheVfoFrequencyNotAScanEdge) {
  // A held scan stands still, so the polls decode its status while the read
  // edges are the last frequencies the program has written out.
  f.radio().mutableState().hold = true;
  f.Key(FunctionKey(6), 500);
  ASSERT_EQ(Commands(f), "MR0109;\rMR0100;\rSC1;\r");
  f.Settle();
  f.Key(FunctionKey(6), 100);
  f.Settle();
  f.Type("V");  // VFO B: the panel is drawn again, VFO A on row 4
  f.Settle();
  EXPECT_TRUE(f.Shows(4, 53, "V-A 14.195.00 US"));
  EXPECT_TRUE(f.Shows(5, 53, "V-B  7.050.00 LS"));
}

TEST_F(ScansTest, AfterAHeldScanStopsThePanelShowsTheVfoFrequency) {
  f.Key(FunctionKey(6), 1000);  // the scan moves on from the lower edge
  f.Key(FunctionKey(8));
  f.Settle();
  f.Key(FunctionKey(6));
  f.Settle();
  ASSERT_FALSE(f.radio().state().programScan);
  const std::string readout = f.Text(5, 27, 10);
  ASSERT_NE(readout, " 14.000.00");
  EXPECT_TRUE(f.Shows(5, 53, "V-A" + readout + " US"));
}

TEST_F(ScansTest, EdgesBelowOneMegahertzCompareAsFrequencies) {
  f.radio().SetChannel(1, 9, {500000, 5});
  f.Key(FunctionKey(6), 500);
  EXPECT_EQ(Commands(f), "MR0109;\rMR0100;\rSC1;\r");
  EXPECT_TRUE(f.Shows(16, 17, "Scanning between   500.00 Mhz and 14.350.00 Mhz.", 13));
}

TEST_F(ScansTest, RangeRefusedWithoutAScanCommand) {
  const std::pair<sim::Ts940Channel, sim::Ts940Channel> cases[] = {
      {{14000000, 2}, {0, 0}},         // channel 0 empty
      {{0, 0}, {14350000, 2}},         // channel 9 empty
      {{14350000, 2}, {14000000, 2}},  // wrong order
      {{14000000, 2}, {500000, 2}},    // wrong order across 1 MHz
  };
  for (const auto& [nine, zero] : cases) {
    SCOPED_TRACE(nine.freq);
    f.radio().SetChannel(1, 9, nine);
    f.radio().SetChannel(1, 0, zero);
    f.ClearWritten();
    f.Key(FunctionKey(6), 500);
    EXPECT_EQ(Commands(f), "MR0109;\rMR0100;\r");
    EXPECT_TRUE(f.Shows(15, 10, "Channel 9 or 10 does not have proper Frequency information!", 15));
    f.RunFor(2000);
    EXPECT_TRUE(f.Shows(15, 1, std::string(80, ' ')));
    EXPECT_TRUE(f.Shows(21, 21, "PG. SCAN", 7));
    EXPECT_FALSE(f.model().programScan);
    EXPECT_EQ(f.model().mode, kenwood::Mode::kUsb);
    EXPECT_FALSE(f.radio().state().programScan);
  }
}

TEST_F(ScansTest, SilentTransceiverRefusesTheScanAfterATimeOut) {
  f.link->SetFaults(sim::Faults{.silent = true});
  f.Key(FunctionKey(6), 1500);
  EXPECT_EQ(Commands(f), "MR0109;\r");
  EXPECT_TRUE(f.Shows(15, 10, "Channel 9 or 10 does not have proper Frequency information!"));
  f.RunFor(2500);
  EXPECT_FALSE(f.model().programScan);
  EXPECT_EQ(Commands(f), "MR0109;\r");
}

TEST_F(ScansTest, MemoryScanAndItsLockOut) {
  f.Key(FunctionKey(7), 1);
  EXPECT_EQ(Commands(f), "MS1;\r");
  EXPECT_TRUE(f.Shows(7, 46, "M/S", 15));
  EXPECT_TRUE(f.Shows(22, 6, "M. SCAN", 15));
  EXPECT_TRUE(f.Shows(15, 15, "Only F7 or F8 will be accepted at this time!", 13));
  f.Settle();
  EXPECT_TRUE(f.radio().state().memoryScan);
  f.ClearWritten();
  f.Key(FunctionKey(8), 50);
  f.Key(FunctionKey(7), 1);
  EXPECT_EQ(Commands(f), "HD1;\rMS0;\r");
  EXPECT_TRUE(f.Shows(7, 46, "   "));
  EXPECT_TRUE(f.Shows(7, 55, "    "));
  EXPECT_TRUE(f.Shows(15, 15, std::string(44, ' ')));
  EXPECT_TRUE(f.Shows(22, 6, "M. SCAN", 7));
}

}  // namespace
}  // namespace ts940ctl::testing

namespace ts940ctl::testing {
namespace {

// On a paced line with a slow transceiver the poll reply is often still
// arriving when F6 is pressed: the memory reads must not take it for theirs.
TEST(ScansSlowLine, MemoryReadsAreNotMisledByAPollReplyInFlight) {
  Ts940Fixture f(Line::kSimulator, {}, sim::LinkOptions{.pace = true, .latencyMs = 40});
  f.radio().SetChannel(1, 9, {14000000, 2});
  f.radio().SetChannel(1, 0, {14350000, 3});
  f.StartToMainScreen();
  f.Settle();
  for (int offset = 0; offset <= 150; offset += 15) {
    SCOPED_TRACE(offset);
    // Press F6 `offset` ms after a poll command went out.
    const std::size_t chunks = f.vp.serial.Written().size();
    ASSERT_TRUE(f.run->RunUntil(
        [&] {
          const auto& w = f.vp.serial.Written();
          return w.size() > chunks && w.back().bytes == std::string(kPollCommand) + "\r";
        },
        1000, 1));
    f.RunFor(offset);
    f.ClearWritten();
    f.Key(common::FunctionKey(6), 1500);
    EXPECT_EQ(Commands(f), "MR0109;\rMR0100;\rSC1;\r");
    EXPECT_TRUE(f.Shows(16, 17, "Scanning between 14.000.00 Mhz and 14.350.00 Mhz."));
    EXPECT_TRUE(f.model().programScan);
    f.Key(common::FunctionKey(6), 100);
    f.Settle();
    ASSERT_FALSE(f.radio().state().programScan);
  }
}

}  // namespace
}  // namespace ts940ctl::testing

namespace ts940ctl::testing {
namespace {

// Memory-read replies of the right length with characters that are not
// digits where the frequency or the mode should be.
TEST(ScansGarbledReply, EdgesThatAreNotNumbersRefuseTheScan) {
  const struct {
    const char* nine;
    const char* zero;
    bool scans;
  } cases[] = {
      // "MR0" bank channel, 11 frequency digits, mode, "00000;".
      {"MR0109" "000ABCDEFGH" "I" "00000;", "MR0100" "00014350000" "2" "00000;", false},
      {"MR0109" "00014000000" "2" "00000;", "MR0100" "000?#!*+@-." "2" "00000;", false},
      {"MR0109" "00014000000" "X" "00000;", "MR0100" "00014350000" "2" "00000;", true},
      // Digits before the garbled ones do not make a frequency.
      {"MR0109" "00001400ABC" "2" "00000;", "MR0100" "00014350000" "2" "00000;", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nine);
    Ts940Fixture f(Line::kManual);
    f.StartToMainScreen();
    f.app->TestModel().memoryBank = 1;  // nobody answers the polls on this line
    f.ClearWritten();
    f.Key(common::FunctionKey(6), 0);
    auto answer = [&](const std::string& command, const char* reply) {
      ASSERT_TRUE(f.RunUntil([&] { return f.Written().find(command + "\r") != std::string::npos; },
                             2000, 1));
      f.vp.serial.Inject(reply);
    };
    answer("MR0109;", c.nine);
    answer("MR0100;", c.zero);
    f.RunFor(2500);
    EXPECT_EQ(Commands(f), c.scans ? "MR0109;\rMR0100;\rSC1;\r" : "MR0109;\rMR0100;\r");
    EXPECT_EQ(f.model().programScan, c.scans);
  }
}

}  // namespace
}  // namespace ts940ctl::testing
