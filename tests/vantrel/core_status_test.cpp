// Status: IF reports against the chosen layout row and the five lines of
// the source list, RIT/XIT on the read-outs, the increment line, and change
// detection.
#include <string>
#include <vector>

#include "tests/vantrel/fixture.h"

namespace vantrel::testing {
namespace {

const std::string kRule = std::string(3, '\xC4') + std::string(16, '\xC4');
// Source lines of the simulated transceiver's state used below.
const std::string kLineA = "14.195.00 USB VA";
const std::string kLineB = " 7.050.00 LSB VB";
const std::string kMem05 = "18.100.00 USB 05";
const std::string kMem90 = "14.195.00 USB 90";
const std::string kTx90 = "14.225.00 USB 90";

struct LayoutCase {
  const char* name;
  int lastVfo;  // VFO in use before (and, below 2, during) the report
  int function;
  bool split;
  int channel;
  int row;
  std::vector<std::string> lines;  // rows 2-6, columns 23-41
};

class StatusLayoutTest : public VantrelScenario, public ::testing::WithParamInterface<LayoutCase> {
 protected:
  // A front-panel change and the update it causes.
  void Change(int function, bool split, int channel) {
    OnRadio([&](sim::Ts440& r) {
      auto& st = r.mutableState();
      st.function = function;
      st.split = split;
      st.memoryChannel = channel;
      return r.IfRecord();
    });
    RunFor(300);
  }
};

TEST_P(StatusLayoutTest, ChoosesRowAndLines) {
  const LayoutCase& c = GetParam();
  StartToMainScreen();
  Change(c.lastVfo, c.split, c.channel);
  if (c.function != c.lastVfo) Change(c.function, c.split, c.channel);
  EXPECT_EQ(display().layoutRow, c.row);
  int labelled = 0;
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(Text(k + 2, 23, 19), c.lines[static_cast<std::size_t>(k)]) << "line " << k + 1;
    if (c.lines[static_cast<std::size_t>(k)] != kRule) ++labelled;
  }
  // Receive is line 1; transmit line 2 when it is labelled, else line 1.
  const std::string& rx = c.lines[0];
  const std::string& tx = c.lines[1] != kRule ? c.lines[1] : c.lines[0];
  EXPECT_EQ(Text(3, 5, 13), rx.substr(3, 13));
  EXPECT_EQ(Text(4, 8, 8), "   " + rx.substr(17, 2) + "   ");
  EXPECT_EQ(Text(7, 5, 13), tx.substr(3, 13));
  EXPECT_EQ(Text(8, 8, 8), "   " + tx.substr(17, 2) + "   ");
  EXPECT_EQ(Text(labelled + 3, 23, 19), kRule);
  EXPECT_EQ(Text(labelled + 4, 23, 19), "No Increment..+0.00");
  if (labelled == 3) {
    EXPECT_EQ(Text(8, 23, 19), std::string(19, ' '));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, StatusLayoutTest,
    ::testing::Values(
        LayoutCase{"VfoASimplex", 0, 0, false, 5, 0, {"TR " + kLineA, kRule, "TR " + kLineB, "TR " + kMem05, kRule}},
        LayoutCase{"VfoASimplexSplitChannel", 0, 0, false, 90, 1,
                   {"TR " + kLineA, kRule, "TR " + kLineB, "RX " + kMem90, "TX " + kTx90}},
        LayoutCase{"VfoASplit", 0, 0, true, 5, 2, {"RX " + kLineA, "TX " + kLineB, kRule, "TR " + kMem05, kRule}},
        LayoutCase{"VfoBSplitSplitChannel", 1, 1, true, 90, 7,
                   {"RX " + kLineB, "TX " + kLineA, kRule, "RX " + kMem90, "TX " + kTx90}},
        LayoutCase{"MemorySimplex", 0, 2, false, 5, 8, {"TR " + kMem05, kRule, "TR " + kLineA, "TR " + kLineB, kRule}},
        LayoutCase{"MemorySimplexSplitChannel", 0, 2, false, 90, 9,
                   {"RX " + kMem90, "TX " + kTx90, kRule, "TR " + kLineA, "TR " + kLineB}},
        LayoutCase{"MemorySplitLastA", 0, 2, true, 5, 10, {"TR " + kMem05, kRule, "RX " + kLineA, "TX " + kLineB, kRule}},
        LayoutCase{"MemorySplitSplitChannelLastB", 1, 2, true, 90, 13,
                   {"RX " + kMem90, "TX " + kTx90, kRule, "RX " + kLineB, "TX " + kLineA}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

class StatusTest : public VantrelScenario {
 protected:
  void Report(const std::function<void(sim::Ts440State&)>& change) {
    OnRadio([&](sim::Ts440& r) {
      change(r.mutableState());
      return r.IfRecord();
    });
    RunFor(300);
  }
};

TEST_F(StatusTest, RitAndXitOffsetsOnTheReadouts) {
  StartToMainScreen();
  Report([](sim::Ts440State& st) {
    st.rit = true;
    st.offset = 120;
  });
  EXPECT_EQ(Text(3, 5, 13), "14.195.12 USB");
  EXPECT_EQ(Text(4, 8, 8), "VA + RIT");
  EXPECT_EQ(Text(7, 5, 13), "14.195.00 USB");
  EXPECT_EQ(Text(8, 8, 8), "   VA   ");
  EXPECT_EQ(Text(7, 23, 19), "RX Increment..+0.12");
  EXPECT_EQ(Text(2, 23, 19), "TR " + kLineA) << "the source line keeps the VFO frequency";

  Report([](sim::Ts440State& st) {
    st.rit = false;
    st.xit = true;
    st.offset = -50;
  });
  EXPECT_EQ(Text(3, 5, 13), "14.195.00 USB");
  EXPECT_EQ(Text(4, 8, 8), "   VA   ");
  EXPECT_EQ(Text(7, 5, 13), "14.194.95 USB");
  EXPECT_EQ(Text(8, 8, 8), "VA + XIT");
  EXPECT_EQ(Text(7, 23, 19), "TX Increment..-0.05");

  Report([](sim::Ts440State& st) { st.rit = true; });
  EXPECT_EQ(Text(7, 23, 2), "TR");
}

TEST_F(StatusTest, FourLineToThreeLineLayoutBlanksRowEight) {
  StartToMainScreen();
  Report([](sim::Ts440State& st) { st.memoryChannel = 90; });
  EXPECT_EQ(Text(8, 23, 19), "No Increment..+0.00");
  Report([](sim::Ts440State& st) { st.memoryChannel = 5; });
  EXPECT_EQ(Text(7, 23, 19), "No Increment..+0.00");
  EXPECT_EQ(Text(8, 23, 19), std::string(19, ' '));
}

TEST_F(StatusTest, ModeChangeOfTheVfoInUseIsShownWithItsFrequencyUnchanged) {
  StartToMainScreen();
  // Only the mode changes, "fa;" answers as before: line 0 and the
  // read-outs take the new mode, line 1 is untouched.
  Report([](sim::Ts440State& st) { st.vfoAMode = 1; });
  EXPECT_EQ(Text(2, 23, 19), "TR 14.195.00 LSB VA");
  EXPECT_EQ(Text(3, 5, 13), "14.195.00 LSB");
  EXPECT_EQ(Text(7, 5, 13), "14.195.00 LSB");
  EXPECT_EQ(Text(4, 26, 16), kLineB);
  // A report without a mode change leaves the line as it is.
  const std::string before = display().lines[0].Text();
  Report([](sim::Ts440State& st) { st.rit = true; });
  EXPECT_EQ(display().lines[0].Text(), before);
  // A changed frequency rebuilds the line.
  Report([](sim::Ts440State& st) { st.vfoAFreq = 14200000; });
  EXPECT_EQ(Text(2, 26, 9), "14.200.00");
  EXPECT_EQ(Text(4, 26, 16), kLineB) << "line 1 untouched";
}

TEST_F(StatusTest, EachUpdateReadsBothVfosAndTheMemoryHalves) {
  StartToMainScreen();
  ClearWritten();
  Report([](sim::Ts440State& st) { st.vfoAFreq = 14200000; });
  EXPECT_EQ(Written(), "fa;fb;mr0000;");
  ClearWritten();
  Report([](sim::Ts440State& st) { st.memoryChannel = 95; });
  EXPECT_EQ(Written(), "fa;fb;mr0095;mr1095;");
}

TEST_F(StatusTest, GarbledReportsAndDigitsOutOfRangeAreDropped) {
  StartToMainScreen();
  Report([](sim::Ts440State& st) {
    st.split = true;
    st.rit = true;
    st.offset = 120;
  });
  ASSERT_EQ(display().layoutRow, 2);
  auto statusBox = [&] {
    std::string box;
    for (int row = 2; row <= 8; ++row) box += Text(row, 1, 42);
    return box;
  };
  const std::string before = statusBox();
  const std::string record = model().status->Encode();
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> edits;  // 1-based position, characters
    bool dropped;
  } cases[] = {
      {"offset digits", {{20, ".27 "}}, true},
      {"offset sign", {{19, "\x15"}}, true},
      {"RIT switch", {{24, "?"}}, true},
      {"memory channel", {{27, "\x15 "}}, true},
      {"mode digit", {{30, "x"}}, true},
      {"frequency digit", {{8, "."}}, true},
      {"function digit outside 0-2", {{31, "7"}}, true},
      {"split digit neither 0 nor 1", {{33, "5"}}, true},
      {"mode digit above 6", {{30, "8"}}, true},
  };
  std::uint64_t garbled = app().link().GarbledMessagesDropped();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string changed = record;
    for (const auto& [pos, text] : c.edits) changed.replace(static_cast<std::size_t>(pos - 1), text.size(), text);
    ClearWritten();
    SendNow(changed);
    RunFor(300);
    EXPECT_EQ(Written(), c.dropped ? "" : "fa;fb;mr0000;");
    EXPECT_EQ(model().status->Encode(), c.dropped ? record : changed);
    if (c.dropped) ++garbled;
    EXPECT_EQ(app().link().GarbledMessagesDropped(), garbled);
    EXPECT_EQ(display().layoutRow, 2);
    EXPECT_EQ(model().function(), kenwood::Function::kVfoA);
    EXPECT_TRUE(model().split);
    EXPECT_EQ(statusBox(), before);
    EXPECT_FALSE(ScreenHas("I/O Error"));
  }
}

TEST_F(StatusTest, GarbledAnswersAreDroppedAndTheGoodOnesUsed) {
  StartToMainScreen();
  SetSilent(true);  // every answer by hand
  ClearWritten();
  const std::uint64_t garbled = app().link().GarbledMessagesDropped();
  vp.serial.Inject(IfRecord(14200000, "+0000", '0', '0', "05", '2', '0', '0'));
  ASSERT_TRUE(RunUntil([&] { return Written() == "fa;"; }, 1000));
  // Not digits, then letters of no VFO answer, then the answer.
  vp.serial.Inject(std::string("FA000142\x0e" "0000;") + "XA00014200000;" + VfoAnswer('A', 14200000));
  ASSERT_TRUE(RunUntil([&] { return Written() == "fa;fb;"; }, 1000));
  vp.serial.Inject(VfoAnswer('B', 7050000));
  ASSERT_TRUE(RunUntil([&] { return Written() == "fa;fb;mr0005;"; }, 1000));
  std::string memory = MemoryAnswer(0, 5, 18100000, 2);
  std::string badMemory = memory;
  badMemory[12] = ' ';
  std::string modeOutOfRange = memory;  // mode 7 is none
  modeOutOfRange[17] = '7';
  vp.serial.Inject(badMemory + modeOutOfRange + memory);
  ASSERT_TRUE(RunUntil([&] { return Text(2, 23, 19) == "TR 14.200.00 USB VA"; }, 1000));
  EXPECT_EQ(Text(5, 26, 16), kMem05);
  EXPECT_EQ(app().link().GarbledMessagesDropped() - garbled, 4u);
  EXPECT_FALSE(ScreenHas("I/O Error"));
}

TEST_F(StatusTest, FrequencyChangeOnTheTransceiverAppears) {
  StartToMainScreen();
  OnRadio([](sim::Ts440& r) { return r.Knob(25); });
  ASSERT_TRUE(RunUntil([&] { return Text(3, 5, 9) == "14.195.25"; }, 1000));
  EXPECT_EQ(Text(2, 26, 9), "14.195.25");
}

// The transmitter keyed at the transceiver: the TRANSMIT label turns into
// an inverse sign while the reports say transmit, and back at receive.
TEST_F(StatusTest, TheTransmitterKeyedShowsPlainly) {
  StartToMainScreen();
  const std::string label = "      TRANSMIT      ";
  EXPECT_EQ(Text(6, 2, 20), label);
  const common::Cell normal = vp.screen.At(6, 8);
  for (const bool keyed : {true, false}) {
    OnRadio([&](sim::Ts440& r) {
      r.mutableState().transmitting = keyed;
      return r.IfRecord();
    });
    ASSERT_TRUE(RunUntil([&] { return Text(6, 2, 20) == (keyed ? "     ON THE AIR     " : label); }, 1000))
        << Text(6, 2, 20);
    EXPECT_EQ(vp.screen.At(6, 8).bg != normal.bg, keyed);
  }
}

}  // namespace
}  // namespace vantrel::testing
