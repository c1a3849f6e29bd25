// INCR, the cursor keys and COPY against the simulated TS-440S.
#include <gtest/gtest.h>

#include "tests/vantrel/ops_scenario.h"

namespace vantrel::testing {
namespace {

// --- INCR ---

struct IncrCase {
  const char* name;
  int offset;  // the transceiver's offset at start, Hz
  std::string keys;
  std::string wire;
  int offsetAfter;
};
std::ostream& operator<<(std::ostream& os, const IncrCase& c) { return os << c.name; }

using IncrTable = OpsTable<IncrCase>;

TEST_P(IncrTable, StepsTheOffsetToTheTypedValue) {
  const IncrCase& c = GetParam();
  radio().mutableState().offset = c.offset;
  StartToMainScreen();
  Open(4);
  Keys(c.keys, 8000);
  EXPECT_EQ(OperationWire(), c.wire);
  EXPECT_EQ(radio().state().offset, c.offsetAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Incr, IncrTable,
    ::testing::Values(IncrCase{"UpTo500", 150, "0.5\r", "ai0;" + Repeat("ru;", 35) + "ai1;", 500},
                      IncrCase{"DownToMinus100", 150, "-0.1\r", "ai0;" + Repeat("rd;", 25) + "ai1;", -100},
                      IncrCase{"SameValueNoStep", 150, ".15\r", "ai0;ai1;", 150},
                      IncrCase{"FullRange", -1270, "1.27\r", "ai0;" + Repeat("ru;", 254) + "ai1;", 1270},
                      IncrCase{"EmptyField", 150, "\r", "ai0;ai1;", 150},
                      IncrCase{"Quit", 150, "q", "ai0;ai1;", 150}),
    [](const ::testing::TestParamInfo<IncrCase>& info) { return std::string(info.param.name); });

TEST_F(OpsScenario, IncrStoresTheNewOffsetBeforeTheReport) {
  radio().mutableState().offset = 150;
  StartToMainScreen();
  Open(4);
  SetSilent(true);  // no report: the record keeps what the operation wrote
  Keys("0.5\r", 2000);
  EXPECT_EQ(model().offsetHz(), 500);
}

TEST_F(OpsScenario, IncrStepsArePaced) {
  radio().mutableState().offset = 0;
  StartToMainScreen();
  Open(4);
  Type("0.1\r");
  RunFor(100);  // ten steps need 250 ms
  std::string w = Written();
  std::size_t sent = 0;
  for (std::size_t at = w.find("ru;"); at != std::string::npos; at = w.find("ru;", at + 1)) ++sent;
  EXPECT_GE(sent, 1u);
  EXPECT_LT(sent, 10u);
  RunFor(1000);
  EXPECT_EQ(OperationWire(), "ai0;" + Repeat("ru;", 10) + "ai1;");
}

TEST_F(OpsScenario, IncrRitAndXitToggle) {
  StartToMainScreen();
  Open(4);
  Keys("r");
  EXPECT_EQ(OperationWire(), "ai0;rt1;ai1;");
  EXPECT_TRUE(radio().state().rit);
  Open(4);
  Keys("r");
  EXPECT_EQ(OperationWire(), "ai0;rt0;ai1;");
  Open(4);
  Keys("t");
  EXPECT_EQ(OperationWire(), "ai0;xt1;ai1;");
  EXPECT_TRUE(radio().state().xit);
  EXPECT_FALSE(radio().state().rit);
}

TEST_F(OpsScenario, IncrClearShowsZeroOffset) {
  radio().mutableState().offset = 350;
  radio().mutableState().rit = true;
  StartToMainScreen();
  EXPECT_EQ(Text(7, 23, 19), "RX Increment..+0.35");
  Open(4);
  SetSilent(true);  // what is shown comes from the operation itself
  Keys("c");
  EXPECT_EQ(OperationWire(), "ai0;rc;ai1;");
  EXPECT_EQ(Text(7, 23, 19), "RX Increment..+0.00");
}

TEST_F(OpsScenario, CursorRightAndLeftStepTheOffsetWithinItsRange) {
  radio().mutableState().offset = 1260;
  StartToMainScreen();
  RunFor(1100);
  ClearWritten();
  Key(common::ExtendedKey(common::scan::kRight));
  RunFor(1100);
  EXPECT_EQ(Written().substr(0, 3), "ru;");
  EXPECT_EQ(Text(7, 23, 19), "No Increment..+1.27");
  ClearWritten();
  Key(common::ExtendedKey(common::scan::kRight));
  RunFor(1100);
  EXPECT_EQ(Written(), "") << "no step beyond +1270";
  Key(common::ExtendedKey(common::scan::kLeft));
  RunFor(1100);
  EXPECT_EQ(Written().substr(0, 4), "rd;\r");
  EXPECT_EQ(radio().state().offset, 1260);
}

TEST_F(OpsScenario, CursorLeftStopsAtMinus1270) {
  radio().mutableState().offset = -1270;
  StartToMainScreen();
  RunFor(1100);
  ClearWritten();
  Key(common::ExtendedKey(common::scan::kLeft));
  RunFor(1100);
  EXPECT_EQ(Written(), "");
}

class VfoStep : public OpsScenario {
 protected:
  // A slow transceiver: its report comes long after the read-out moved.
  void StartSlow(const std::function<void(sim::Ts440State&)>& setup = {}) {
    link = sim::MakeSimulatedLink(sim::Model::kTs440, sim::LinkOptions{.latencyMs = 400});
    vp.serial.SetPeer(link.get());
    if (setup) setup(radio().mutableState());
    StartToMainScreen();
    RunFor(1100);
    ClearWritten();
  }
};

TEST_F(VfoStep, UpMovesTheReadoutAtOnce) {
  StartSlow();
  Key(common::ExtendedKey(common::scan::kUp));
  RunFor(100);
  EXPECT_EQ(Written(), "up;");
  EXPECT_EQ(Text(2, 26, 9), "14.195.01");
  EXPECT_EQ(Text(3, 5, 9), "14.195.01");
  EXPECT_EQ(Text(7, 5, 9), "14.195.01");
  RunFor(2000);
  EXPECT_EQ(radio().state().vfoAFreq, 14195010);
  EXPECT_EQ(Text(3, 5, 9), "14.195.01");
}

TEST_F(VfoStep, DownInAmMovesBy100Hz) {
  StartSlow([](sim::Ts440State& st) { st.vfoAMode = 5; });
  Key(common::ExtendedKey(common::scan::kDown));
  RunFor(100);
  EXPECT_EQ(Written(), "dn;");
  EXPECT_EQ(Text(3, 5, 9), "14.194.90");
}

TEST_F(VfoStep, IgnoredInMemoryMode) {
  StartSlow([](sim::Ts440State& st) { st.function = 2; });
  Key(common::ExtendedKey(common::scan::kUp));
  RunFor(1100);
  EXPECT_EQ(Written(), "");
}

// --- COPY ---

struct CopyCase {
  const char* name;
  std::string keys;
  std::string wire;
};
std::ostream& operator<<(std::ostream& os, const CopyCase& c) { return os << c.name; }

class CopyTable : public OpsTable<CopyCase> {
 protected:
  // VFO A 14.195 USB in use, VFO B 7.050 LSB; list entry 05 holds 7.050 CW
  // and entry 100 (95 receive) 21.300 FM.
  void SetUp() override {
    auto table = ClearedMemoryTable();
    SetEntry(table, 5, " 7.050.00 CW ");
    SetEntry(table, 100, "21.300.00 FM ");
    WriteFile("DEFAULT.MRY", MemoryFileBytes(table));
    radio().SetChannel(95, {});
    radio().SetChannel(6, {});
  }
};

TEST_P(CopyTable, SendsTheCopyCommands) {
  StartToMainScreen();
  Open(5);
  Keys(GetParam().keys);
  EXPECT_EQ(OperationWire(), GetParam().wire);
}

INSTANTIATE_TEST_SUITE_P(
    Copy, CopyTable,
    ::testing::Values(
        CopyCase{"VfoAToVfoB", "cab", "ai0;fB00014195000;\rfn1;md2;fn0;ai1;"},
        CopyCase{"ExchangeVfos", "eab", "ai0;fB00014195000;\rfn1;md2;fn0;fA00007050000;\rmd1;ai1;"},
        CopyCase{"MemoryToVfoA", "c5\ra", "ai0;fA00007050000;\rmd3;ai1;"},
        CopyCase{"VfoAToTransmitHalf", "ca95t", "ai0;mr1095;Mw109500014195000200000;ai1;"},
        CopyCase{"MemoryToMemory", "c95\r6\r", "ai0;mr0006;Mw000600021300000400000;ai1;"},
        CopyCase{"EmptyDestination", "ca\r", "ai0;ai1;"},
        CopyCase{"Quit", "q", "ai0;ai1;"},
        // 88T is refused, z acknowledges, then a valid source.
        CopyCase{"InvalidSourceAgain", "c88Tzab", "ai0;fB00014195000;\rfn1;md2;fn0;ai1;"}),
    [](const ::testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.name); });

TEST_F(CopyTable, ExchangeSwapsTheVfos) {
  StartToMainScreen();
  Open(5);
  Keys("eab");
  EXPECT_EQ(radio().state().vfoAFreq, 7050000);
  EXPECT_EQ(radio().state().vfoAMode, 1);
  EXPECT_EQ(radio().state().vfoBFreq, 14195000);
  EXPECT_EQ(radio().state().vfoBMode, 2);
  EXPECT_EQ(model().vfo[1].mode, kenwood::Mode::kUsb);
}

TEST_F(CopyTable, CopyTakesTheModeJustSetOnTheVfoInUse) {
  StartToMainScreen();
  Open(3);
  Keys("al");  // VFO A, LSB: only the mode of the VFO in use changes
  ASSERT_TRUE(RunUntil([&] { return Text(3, 5, 13) == "14.195.00 LSB"; }, 2000)) << Text(3);
  EXPECT_EQ(Text(2, 26, 16), "14.195.00 LSB VA");
  Open(5);
  Keys("cab");
  EXPECT_EQ(OperationWire(), "ai0;fB00014195000;\rfn1;md1;fn0;ai1;");
}

// No report tells of the VFO not in use: the mode MODE just set on it is
// on its line at once, and COPY takes that mode.
TEST_F(CopyTable, CopyTakesTheModeJustSetOnTheOtherVfo) {
  StartToMainScreen();
  Open(3);
  Keys("bc");
  EXPECT_EQ(OperationWire(), "ai0;fn1;md3;fn0;ai1;");
  EXPECT_EQ(Text(4, 23, 19), "TR  7.050.00 CW  VB");
  RunFor(1100);
  EXPECT_EQ(Text(4, 23, 19), "TR  7.050.00 CW  VB") << "a later update keeps it";
  Open(5);
  Keys("cba");
  EXPECT_EQ(OperationWire(), "ai0;fA00007050000;\rmd3;ai1;");
}

TEST_F(CopyTable, ToTransmitHalfWritesListAndFileBeforeTheTransceiver) {
  StartToMainScreen();
  Open(5);
  SetSilent(true);
  Keys("ca95t", 4000);
  EXPECT_EQ(Written(), "ai0;mr1095;");
  EXPECT_EQ(Text(13, 9, 9), "I/O Error");
  EXPECT_EQ(memory().table[101], "95t 14.195.00 USB");
  EXPECT_EQ(Record("DEFAULT.MRY", 102), "95t 14.195.00 USB");
  EXPECT_EQ(memory().table[100], "95r 21.300.00 FM ");
}

TEST_F(CopyTable, ExchangeVfoWithMemoryUsesTheValuesTakenFirst) {
  StartToMainScreen();
  Open(5);
  Keys("ea5\r");
  EXPECT_EQ(OperationWire(), "ai0;mr0005;Mw000500014195000200000;fA00007050000;\rmd3;ai1;");
  EXPECT_EQ(memory().table[5], "05f 14.195.00 USB");
  EXPECT_EQ(radio().state().vfoAFreq, 7050000);
  EXPECT_EQ(radio().state().vfoAMode, 3);
}

}  // namespace
}  // namespace vantrel::testing
