// Transmit, split, frequency lock, the antenna tuner run, and the table of
// operations that refuse to act while transmitting, locked, scanning or in
// memory operation.
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "common/keyboard.h"
#include "tests/ts940ctl/ops_commands.h"

namespace ts940ctl::testing {
namespace {

using common::ExtendedKey;
using common::FunctionKey;
namespace scan = common::scan;

const char* const kKeysLocked = "Selected keys will be locked out at this time!";

class SwitchesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    f.StartToMainScreen();
    f.Settle();
    f.ClearWritten();
  }
  Ts940Fixture f;
};

TEST_F(SwitchesTest, StarAndF10ToggleTransmit) {
  f.Type("*", 1);
  EXPECT_EQ(Commands(f), "TX;\r");
  EXPECT_TRUE(f.Shows(15, 20, kKeysLocked, 13));
  EXPECT_TRUE(f.Shows(7, 7, "SEND", 15));
  EXPECT_TRUE(f.Shows(11, 7, "   "));
  EXPECT_TRUE(f.Shows(23, 21, "RECEIVE", 15));
  EXPECT_TRUE(f.Shows(23, 50, "RECEIVE", 15));
  f.Settle();
  EXPECT_TRUE(f.radio().state().transmitting);
  f.Key(FunctionKey(10), 1);
  EXPECT_EQ(Commands(f), "TX;\rRX;\r");
  EXPECT_TRUE(f.Shows(7, 7, "    "));
  EXPECT_TRUE(f.Shows(11, 7, "RCV"));
  EXPECT_TRUE(f.Shows(23, 21, "SEND   ", 7));
  EXPECT_TRUE(f.Shows(23, 50, "SEND   ", 7));
  EXPECT_TRUE(f.Shows(15, 20, std::string(47, ' ')));
  f.Settle();
  EXPECT_FALSE(f.radio().state().transmitting);
}

TEST_F(SwitchesTest, SplitAndLockSwitchTheirPlaces) {
  f.Type("S", 1);
  EXPECT_TRUE(f.Shows(7, 34, "Split", 15));
  EXPECT_TRUE(f.Shows(10, 40, "SPLIT", 15));
  EXPECT_TRUE(f.Shows(22, 50, "SPLIT", 15));
  f.Type("s", 1);
  EXPECT_TRUE(f.Shows(7, 34, "      "));
  EXPECT_TRUE(f.Shows(22, 50, "SPLIT", 7));

  f.Type("L", 1);
  for (auto [row, col] : {std::pair{4, 17}, {11, 40}, {21, 50}}) EXPECT_TRUE(f.Shows(row, col, "F.LOCK", 15));
  EXPECT_TRUE(f.Shows(15, 20, kKeysLocked, 13));
  f.Settle();
  EXPECT_TRUE(f.radio().state().lock);
  f.Type("l", 1);
  EXPECT_TRUE(f.Shows(4, 17, "      "));
  EXPECT_TRUE(f.Shows(21, 50, "F.LOCK", 7));
  EXPECT_TRUE(f.Shows(15, 20, std::string(49, ' ')));  // the notice goes with the lock
  EXPECT_EQ(Commands(f), "SP1;\rSP0;\rLK1;\rLK0;\r");
}

TEST_F(SwitchesTest, AntennaTunerRunsItsAnimationAndReturnsToReceive) {
  f.Type("A", 30);
  EXPECT_EQ(Commands(f), "AT1;\r");
  EXPECT_TRUE(f.Shows(7, 26, "Tune", 15));
  EXPECT_TRUE(f.Shows(12, 60, "AT.T", 15));
  EXPECT_TRUE(f.Shows(22, 35, "ANT.TUNE", 15));
  EXPECT_TRUE(f.Shows(14, 5, "NOTE!!", 15));
  EXPECT_TRUE(f.Shows(14, 11, "  Graphics display does not represent the transceiver tuning!!", 13));
  EXPECT_TRUE(f.Shows(4, 55, "ANTENNA TUNER", 15));
  f.RunFor(480);  // "TX;" at 50 ms, then the twelfth character at 490 ms
  EXPECT_EQ(Commands(f), "AT1;\rTX;\r");
  EXPECT_TRUE(f.Shows(16, 30, "USE \"A\" TO TERMINATE!"));
  EXPECT_TRUE(f.Shows(5, 56, "TUNING... !!"));
  EXPECT_TRUE(f.Shows(7, 7, "SEND", 15));
  EXPECT_TRUE(f.model().tuning);
  f.Settle();
  EXPECT_TRUE(f.radio().state().transmitting);
  EXPECT_TRUE(f.Shows(7, 7, "SEND", 15));  // the polls leave send/receive alone meanwhile

  f.RunFor(3350 - 1310);  // seven cycles of 12 characters, 40 ms each, after "TX;"
  EXPECT_EQ(Commands(f), "AT1;\rTX;\r");
  f.RunFor(100);
  EXPECT_EQ(Commands(f), "AT1;\rTX;\rRX;\r");
  EXPECT_FALSE(f.model().tuning);
  EXPECT_TRUE(f.Shows(11, 7, "RCV"));
  EXPECT_TRUE(f.Shows(22, 35, "ANT.TUNE", 7));
  EXPECT_TRUE(f.Shows(4, 53, "V-"));
  EXPECT_TRUE(f.Shows(16, 1, std::string(80, ' ')));
}

TEST_F(SwitchesTest, LetterAEndsTheTunerEarlyAndStillSendsReceive) {
  f.Type("a", 500);
  f.Type("a", 100);
  EXPECT_EQ(Commands(f), "AT1;\rTX;\rRX;\r");
  EXPECT_FALSE(f.model().tuning);
  // Send/receive follows the transceiver again afterwards.
  f.radio().mutableState().transmitting = true;
  f.Settle();
  EXPECT_TRUE(f.Shows(7, 7, "SEND", 15));
  f.radio().mutableState().transmitting = false;
  f.Settle();
  EXPECT_TRUE(f.Shows(11, 7, "RCV"));
}

// What each operation must not do in each state: the key, how to bring the
// program into the state, and whether the key must stay silent there.
enum class Cond { kTransmitting, kLocked, kProgramScan, kMemoryScan, kMemory };

struct Refusal {
  const char* what;
  std::string key;
  Cond cond;
};

class RefusalTest : public ::testing::TestWithParam<Refusal> {};

void Enter(Ts940Fixture& f, Cond cond) {
  switch (cond) {
    case Cond::kTransmitting: f.Type("*"); break;
    case Cond::kLocked: f.Type("L"); break;
    case Cond::kProgramScan:
      f.radio().SetChannel(1, 9, {14000000, 2});
      f.radio().SetChannel(1, 0, {14350000, 2});
      f.Key(FunctionKey(6), 500);
      break;
    case Cond::kMemoryScan: f.Key(FunctionKey(7)); break;
    case Cond::kMemory: f.Key(FunctionKey(1)); break;
  }
  f.Settle();
}

TEST_P(RefusalTest, KeyDoesNothing) {
  const Refusal& r = GetParam();
  Ts940Fixture f;
  f.StartToMainScreen();
  f.app->TestModel().offsetHz = 100;  // so that "C" would act
  Enter(f, r.cond);
  f.ClearWritten();
  f.Key(r.key, 100);
  f.RunFor(6000);  // any question would have timed out
  EXPECT_EQ(Commands(f), "") << r.what;
}

const Refusal kRefusals[] = {
    {"frequency entry while transmitting", "F", Cond::kTransmitting},
    {"frequency entry in memory", "f", Cond::kMemory},
    {"VFO while transmitting", "V", Cond::kTransmitting},
    {"VFO in memory", "v", Cond::kMemory},
    {"mode while transmitting", "M", Cond::kTransmitting},
    {"mode in memory", "m", Cond::kMemory},
    {"step while transmitting", "+", Cond::kTransmitting},
    {"step while locked", ExtendedKey(scan::kRight), Cond::kLocked},
    {"step in memory", "6", Cond::kMemory},
    {"offset step while transmitting", ExtendedKey(scan::kUp), Cond::kTransmitting},
    {"XIT while transmitting", "X", Cond::kTransmitting},
    {"F1 while transmitting", FunctionKey(1), Cond::kTransmitting},
    {"F3 while transmitting", FunctionKey(3), Cond::kTransmitting},
    {"F5 while transmitting", FunctionKey(5), Cond::kTransmitting},
    {"F9 while transmitting", FunctionKey(9), Cond::kTransmitting},
    {"F9 in memory", FunctionKey(9), Cond::kMemory},
    {"Alt-M outside memory", ExtendedKey(scan::kAltM), Cond::kTransmitting},
    {"F6 while transmitting", FunctionKey(6), Cond::kTransmitting},
    {"F6 while locked", FunctionKey(6), Cond::kLocked},
    {"F6 in memory", FunctionKey(6), Cond::kMemory},
    {"F7 while transmitting", FunctionKey(7), Cond::kTransmitting},
    {"F7 while locked", FunctionKey(7), Cond::kLocked},
    {"F8 with no scan", FunctionKey(8), Cond::kLocked},
    {"F1 during a memory scan", FunctionKey(1), Cond::kMemoryScan},
    {"F7 during a programme scan", FunctionKey(7), Cond::kProgramScan},
    {"Ctrl-C while transmitting", "\x03", Cond::kTransmitting},
    {"split while transmitting", "S", Cond::kTransmitting},
    {"split in memory", "s", Cond::kMemory},
    {"lock during a programme scan", "L", Cond::kProgramScan},
    {"lock during a memory scan", "l", Cond::kMemoryScan},
    {"tuner while transmitting", "A", Cond::kTransmitting},
    {"tuner in memory", "a", Cond::kMemory},
    {"tuner during a programme scan", "A", Cond::kProgramScan},
};

INSTANTIATE_TEST_SUITE_P(Ops, RefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) {
                           std::string name;
                           for (char c : std::string(info.param.what)) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

// The other side: what still works in those states.
TEST(OpsStillWorking, RitWhileTransmittingOffsetInMemoryAndMemoryScanInMemory) {
  Ts940Fixture f;
  f.StartToMainScreen();
  Enter(f, Cond::kTransmitting);
  f.ClearWritten();
  f.Type("R", 1);
  EXPECT_EQ(Commands(f), "RT1;\r");
  f.Type("*");
  Enter(f, Cond::kMemory);
  f.ClearWritten();
  f.Key(ExtendedKey(scan::kDown), 400);
  f.Key(FunctionKey(7), 100);
  EXPECT_EQ(Commands(f), "RD;\rMS1;\r");
}

}  // namespace
}  // namespace ts940ctl::testing
