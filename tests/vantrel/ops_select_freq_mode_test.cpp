// SELECT, FREQ and MODE against the simulated TS-440S: the bytes each
// operation puts on the wire, the memory list, its file and its screen lines.
#include <gtest/gtest.h>

#include "tests/vantrel/ops_scenario.h"

namespace vantrel::testing {
namespace {

struct RadioSetup {
  int function = 0;  // 0 VFO A, 1 VFO B, 2 memory
  bool split = false;
  int channel = 0;
};

void Apply(sim::Ts440& radio, const RadioSetup& setup) {
  auto& st = radio.mutableState();
  st.function = setup.function;
  st.split = setup.split;
  st.memoryChannel = setup.channel;
}

struct WireCase {
  const char* name;
  RadioSetup radio;
  std::string keys;
  std::string wire;
};
std::ostream& operator<<(std::ostream& os, const WireCase& c) { return os << c.name; }
std::string CaseName(const ::testing::TestParamInfo<WireCase>& info) { return info.param.name; }

// --- SELECT ---

using SelectTable = OpsTable<WireCase>;

TEST_P(SelectTable, SendsTheSourceCommands) {
  Apply(radio(), GetParam().radio);
  StartToMainScreen();
  Open(1);
  Keys(GetParam().keys);
  EXPECT_EQ(OperationWire(), GetParam().wire);
  EXPECT_EQ(Text(25, 1, 8), "1SELECT ");
}

INSTANTIATE_TEST_SUITE_P(
    Select, SelectTable,
    ::testing::Values(
        WireCase{"ChannelNumberWithEnter", {}, "7\r", "ai0;MC007;\rfn2;\rai1;"},
        WireCase{"VfoALowerCase", {1}, "a", "ai0;fn0;ai1;"},
        WireCase{"VfoB", {}, "b", "ai0;fn1;ai1;"},
        WireCase{"Memory", {}, "m", "ai0;fn2;ai1;"},
        WireCase{"SplitOnFromVfo", {}, "s", "ai0;sp1;ai1;"},
        WireCase{"SplitOffFromVfo", {0, true}, "s", "ai0;sp0;ai1;"},
        WireCase{"SplitFromMemory", {2}, "s", "ai0;fn0;sp1;fn2;ai1;"},
        WireCase{"EmptyField", {}, "\r", "ai0;ai1;"},
        WireCase{"Quit", {}, "q", "ai0;ai1;"},
        // x is refused; z acknowledges the message; a is the new entry.
        WireCase{"InvalidThenVfoA", {1}, "xza", "ai0;fn0;ai1;"}),
    CaseName);

// In memory mode the reports do not tell split: S toggles what it last
// sent, the layout follows at once, and back on a VFO the report rules.
TEST_F(OpsScenario, SplitToggleInMemoryModeFollowsWhatItSent) {
  StartToMainScreen();
  Open(1);
  Keys("m");
  ASSERT_TRUE(RunUntil([&] { return radio().state().function == 2 && Text(2, 40, 2) == "00"; }, 2000));
  for (const bool on : {true, false, true}) {
    SCOPED_TRACE(on);
    Open(1);
    Keys("s");
    EXPECT_EQ(OperationWire(), on ? "ai0;fn0;sp1;fn2;ai1;" : "ai0;fn0;sp0;fn2;ai1;");
    EXPECT_EQ(radio().state().split, on);
    // Memory, channel 00, split: VFO A on line 3 as RX, VFO B on line 4 as TX.
    EXPECT_EQ(Text(4, 23, 3), on ? "RX " : "TR ");
  }
  Open(1);
  Keys("a");
  ASSERT_TRUE(RunUntil([&] { return Text(2, 23, 3) == "RX "; }, 2000)) << "split on VFO A: " << Text(2);
  EXPECT_EQ(Text(3, 23, 19), "TX  7.050.00 LSB VB");
}

TEST_F(OpsScenario, SelectShowsItsMenuAndLettersThenRestoresTheMenuBar) {
  StartToMainScreen();
  auto panel = [&] {
    std::string all;
    for (int row = 12; row <= 24; ++row) all += Text(row, 1, 25);
    return all;
  };
  const std::string idlePanel = panel();
  Open(1);
  EXPECT_EQ(Text(13, 5, 16), "Source Selection");
  EXPECT_EQ(Text(14, 3, 21), "VFO A...............A");
  EXPECT_EQ(Text(25, 1, 8), "1 A     ");
  EXPECT_EQ(Text(25, 73, 8), "10 Q    ");
  EXPECT_EQ(vp.screen.CursorRow(), 20);
  EXPECT_EQ(vp.screen.CursorCol(), 12);
  Keys("7\r");
  EXPECT_EQ(radio().state().function, 2);
  EXPECT_EQ(radio().state().memoryChannel, 7);
  EXPECT_EQ(Text(25, 1, 8), "1SELECT ");
  EXPECT_EQ(panel(), idlePanel) << "the panel shows its logo again";
}

TEST_F(OpsScenario, FunctionKeyLabelChoosesDuringAnOperation) {
  StartToMainScreen();
  Open(1);
  FunctionKey(2);  // labelled " B " while SELECT waits
  RunFor(500);
  EXPECT_EQ(OperationWire(), "ai0;fn1;ai1;");
}

// --- FREQ ---

TEST_F(OpsScenario, FreqSetsVfoAAndTheReadoutFollows) {
  StartToMainScreen();
  Open(2);
  Keys("a");
  EXPECT_EQ(Text(20, 4, 16), "TR A:           ");
  Keys("14.2\r");
  EXPECT_EQ(OperationWire(), "ai0;FA00014200000;ai1;");
  EXPECT_EQ(radio().state().vfoAFreq, 14200000);
  EXPECT_TRUE(RunUntil([&] { return Text(3, 5, 9) == "14.200.00"; })) << Text(3, 5, 9);
}

TEST_F(OpsScenario, FreqVfoBGoesOutPlain) {
  StartToMainScreen();
  Open(2);
  Keys("b14.195\r");
  EXPECT_EQ(OperationWire(), "ai0;FB00014195000;ai1;");
  EXPECT_EQ(radio().state().vfoBFreq, 14195000);
}

TEST_F(OpsScenario, FreqEmptyFrequencyAndInvalidEntriesSendNothing) {
  StartToMainScreen();
  Open(2);
  Keys("a123.4\r");  // refused: three megahertz digits
  EXPECT_TRUE(ScreenHas("Invalid: Press a Key"));
  Keys("z\r");        // acknowledge, then Enter on the empty field
  EXPECT_EQ(OperationWire(), "ai0;ai1;");
}

TEST_F(OpsScenario, FreqTypedChannelIsReadChangedAndWrittenBack) {
  radio().SetChannel(7, {});
  StartToMainScreen();
  Open(2);
  Keys("7\r");
  EXPECT_EQ(Text(20, 4, 17), "TR 07:           ");
  Keys("7.1\r");
  // The empty channel (mode 0) is written with LSB.
  EXPECT_EQ(OperationWire(), "ai0;mr0007;Mw000700007100000100000;ai1;");
  EXPECT_EQ(radio().state().channels[7].rxFreq, 7100000);
  EXPECT_EQ(radio().state().channels[7].rxMode, 1);
  EXPECT_EQ(memory().table[7], "07f  7.100.00 LSB");
  EXPECT_EQ(Record("DEFAULT.MRY", 8), "07f  7.100.00 LSB");
  EXPECT_EQ(Text(20, 27, 17), "07f  7.100.00 LSB");
}

TEST_F(OpsScenario, FreqSplitChannelWithOnlyATransmitFrequency) {
  sim::Ts440Channel ch95{14200000, 2, 14250000, 2};
  radio().SetChannel(95, ch95);
  Apply(radio(), {2, false, 95});
  StartToMainScreen();
  const std::string before = MemoryArea();
  const std::string entry100 = memory().table[100];
  Open(2);
  Keys("m");
  EXPECT_EQ(Text(20, 4, 6), "RX 95:");
  Keys("\r");
  EXPECT_EQ(Text(21, 4, 6), "TX 95:");
  Keys("7.05\r");
  EXPECT_EQ(OperationWire(), "ai0;mr1095;Mw109500007050000200000;ai1;");
  EXPECT_EQ(radio().state().channels[95].rxFreq, 14200000);
  EXPECT_EQ(radio().state().channels[95].txFreq, 7050000);
  EXPECT_EQ(memory().table[101], "95t  7.050.00 USB");
  EXPECT_EQ(memory().table[100], entry100);
  EXPECT_EQ(Record("DEFAULT.MRY", 102), "95t  7.050.00 USB");
  EXPECT_EQ(ReadFile("DEFAULT.MRY").size(), 1870u);
  // Entries 0-54 are shown: entry 101 is off the page.
  EXPECT_EQ(MemoryArea(), before);
}

TEST_F(OpsScenario, FreqBothHalvesOfATypedSplitChannelReceiveFirst) {
  radio().SetChannel(92, {});
  StartToMainScreen();
  Open(2);
  Keys("92" "21.1\r" "21.2\r");
  EXPECT_EQ(OperationWire(),
            "ai0;mr0092;Mw009200021100000100000;mr1092;Mw109200021200000100000;ai1;");
  EXPECT_EQ(memory().table[94], "92r 21.100.00 LSB");
  EXPECT_EQ(memory().table[95], "92t 21.200.00 LSB");
}

TEST_F(OpsScenario, SilentTransceiverDuringAMemoryReadAbandonsAndRestarts) {
  StartToMainScreen();
  const std::string file = ReadFile("DEFAULT.MRY");
  SetSilent(true);
  Open(2);
  Keys("7\r7.1\r", 4000);
  EXPECT_EQ(Text(13, 9, 9), "I/O Error");
  EXPECT_EQ(Written(), "ai0;mr0007;") << "no write-back, no closing ai1;";
  EXPECT_EQ(memory().table[7], "07f  0.000.00    ");
  EXPECT_EQ(ReadFile("DEFAULT.MRY"), file);
  SetSilent(false);
  ClearWritten();
  Type(" ");
  ASSERT_TRUE(RunUntil([&] { return ScreenHas("Press any key to continue . . ."); }));
  EXPECT_EQ(Written().rfind("ai0;\r", 0), 0u) << "the start-up runs again";
}

// --- MODE ---

struct ModeCase {
  const char* name;
  RadioSetup radio;
  std::string keys;
  std::string wire;
  int entry;              // memory-list index changed, or -1
  std::string entryText;  // its new text
};
std::ostream& operator<<(std::ostream& os, const ModeCase& c) { return os << c.name; }

using ModeTable = OpsTable<ModeCase>;

TEST_P(ModeTable, SendsTheModeCommands) {
  const ModeCase& c = GetParam();
  radio().SetChannel(3, {});
  radio().SetChannel(4, {7050000, 3, 0, 0});
  radio().SetChannel(92, {});
  Apply(radio(), c.radio);
  StartToMainScreen();
  Open(3);
  Keys(c.keys);
  EXPECT_EQ(OperationWire(), c.wire);
  if (c.entry >= 0) {
    EXPECT_EQ(memory().table[static_cast<std::size_t>(c.entry)], c.entryText);
    EXPECT_EQ(Record("DEFAULT.MRY", c.entry + 1), c.entryText);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Mode, ModeTable,
    ::testing::Values(
        ModeCase{"VfoInUse", {0}, "au", "ai0;md2;ai1;", -1, ""},
        ModeCase{"OtherVfoFromMemory", {2}, "bc", "ai0;fn1;md3;fn2;ai1;", -1, ""},
        ModeCase{"EmptyChannelGets3995", {}, "3\ra", "ai0;mr0003;Mw000300003995000500000;ai1;", 3,
                 "03f  3.995.00 AM "},
        ModeCase{"LetterRIsFsk", {}, "4\rr", "ai0;mr0004;Mw000400007050000600000;ai1;", 4,
                 "04f  7.050.00 FSK"},
        ModeCase{"SplitChannelReceiveOnly", {}, "92u\r", "ai0;mr0092;Mw009200003995000200000;ai1;", 94,
                 "92r  3.995.00 USB"},
        ModeCase{"EmptyModeKey", {}, "a\r", "ai0;ai1;", -1, ""},
        ModeCase{"InvalidSourceThenQuit", {}, "xzq", "ai0;ai1;", -1, ""}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST_F(OpsScenario, ModeOfTheOtherVfoIsRememberedAndTheRadioFollows) {
  Apply(radio(), {2});
  StartToMainScreen();
  Open(3);
  Keys("b");
  EXPECT_EQ(Text(20, 4, 18), "TR B (LUCFAR):    ");
  Keys("c");
  EXPECT_EQ(model().vfo[1].mode, kenwood::Mode::kCw);
  EXPECT_EQ(radio().state().vfoBMode, 3);
  EXPECT_EQ(radio().state().function, 2);
}

}  // namespace
}  // namespace vantrel::testing
