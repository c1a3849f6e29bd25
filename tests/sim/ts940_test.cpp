#include "sim/ts940.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kenwood/status_report.h"

namespace sim {
namespace {

TEST(Ts940Test, IfRecordCarriesTheState) {
  Ts940 radio;
  Ts940State& s = radio.mutableState();
  s.vfoAFreq = 21234560;
  s.vfoAMode = 6;
  s.offset = 1200;
  s.rit = false;
  s.xit = true;
  s.bank = 3;
  s.channel = 7;
  s.transmitting = true;
  s.programScan = true;
  s.split = true;
  // Blanks at 14-18, "0000;" at 34-38, bank and channel at 26-28.
  EXPECT_EQ(radio.IfRecord(), "IF00021234560     +120001307160110000;");
  EXPECT_EQ(kenwood::IfReport::Parse(radio.IfRecord()), (kenwood::IfReport{.frequencyHz = 21234560,
                                                                            .offsetHz = 1200,
                                                                            .xit = true,
                                                                            .memoryBank = 3,
                                                                            .memoryChannel = 7,
                                                                            .transmitting = true,
                                                                            .mode = kenwood::Mode::kFsk,
                                                                            .function = kenwood::Function::kVfoA,
                                                                            .scan = true,
                                                                            .split = true,
                                                                            .reserved34 = kenwood::kTs940Reserved34}));
}

TEST(Ts940Test, PollLineGetsFiftyCharacters) {
  Ts940 radio;
  std::string r = radio.Feed("LK;HD;MS;IF;\r");
  ASSERT_EQ(r.size(), 50u);
  EXPECT_EQ(r.substr(0, 12), "LK0;HD0;MS0;");
  EXPECT_EQ(r.substr(12), radio.IfRecord());
  auto reply = kenwood::Ts940PollReply::Parse(r);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->status.frequencyHz, 14195000);
  radio.Feed("LK1;SC1;HD1;");
  reply = kenwood::Ts940PollReply::Parse(radio.Feed(kenwood::kTs940PollCommand));
  ASSERT_TRUE(reply);
  EXPECT_TRUE(reply->lock && reply->hold && !reply->memoryScan && reply->status.scan);
  // The start-up lines: everything off, then VFO B read.
  EXPECT_EQ(radio.Feed("SC0;LK0;LO;\rHD0;MS0;\rFN1;\r"), "");
  EXPECT_EQ(kenwood::IfReport::Parse(radio.Feed("IF;\r"))->frequencyHz, 7050000);
}

struct Case {
  const char* name;
  std::string setup;
  std::string command;
  std::string answer;
  std::function<bool(const Ts940State&)> check;
};

TEST(Ts940Test, CommandTable) {
  const std::vector<Case> cases = {
      {"FA read", "", "FA;", "FA00014195000;", nullptr},
      {"FB read", "", "FB;", "FB00007050000;", nullptr},
      {"FA set", "", "FA00014250010;\r", "", [](auto& s) { return s.vfoAFreq == 14250010; }},
      {"fb set lower case", "", "fb00003525000;", "", [](auto& s) { return s.vfoBFreq == 3525000; }},
      {"frequency and mode in one line", "FN1;", "FB00007100000;MD3;\r",
       "", [](auto& s) { return s.vfoBFreq == 7100000 && s.vfoBMode == 3 && s.vfoAMode == 2; }},
      {"LK set and read", "LK1;", "LK;", "LK1;", [](auto& s) { return s.lock; }},
      {"HD read", "SC1;HD1;", "HD;", "HD1;", [](auto& s) { return s.hold; }},
      {"MS read", "MS1;", "MS;", "MS1;", [](auto& s) { return s.memoryScan && s.function == 2; }},
      {"SC on", "", "SC1;", "", [](auto& s) { return s.programScan; }},
      {"SC off clears hold", "SC1;HD1;", "SC0;", "", [](auto& s) { return !s.programScan && !s.hold; }},
      {"FN2", "", "FN2;", "", [](auto& s) { return s.function == 2; }},
      {"MD on memory", "MC203;FN2;", "MD5;", "",
       [](auto& s) { return s.channels[1][3].mode == 5 && s.vfoAMode == 2; }},
      {"RU", "", "RU;", "", [](auto& s) { return s.offset == 10; }},
      {"RD", "", "RD;RD;", "", [](auto& s) { return s.offset == -20; }},
      {"RC", "RU;", "RC;", "", [](auto& s) { return s.offset == 0; }},
      {"RT", "", "RT1;", "", [](auto& s) { return s.rit; }},
      {"XT", "XT1;", "XT0;", "", [](auto& s) { return !s.xit; }},
      {"SP", "", "SP1;", "", [](auto& s) { return s.split; }},
      {"MC", "", "MC203;", "", [](auto& s) { return s.bank == 2 && s.channel == 3; }},
      {"MR", "", "MR0109;", "MR010900014000000200000;", nullptr},
      {"MR empty", "", "MR0405;", "MR040500000000000000000;", nullptr},
      {"MW then MR", "MW0306000070500003" "00000;", "MR0306;", "MR030600007050000300000;",
       [](auto& s) { return s.channels[2][6] == Ts940Channel{7050000, 3}; }},
      {"VB", "", "VB15;", "", [](auto& s) { return s.vbt == 15 && s.passbandManual; }},
      {"SL SH", "", "SL30;SH00;", "",
       [](auto& s) { return s.lowSlope == 30 && s.highSlope == 0 && s.passbandManual; }},
      {"LO releases", "VB15;", "LO;", "", [](auto& s) { return !s.passbandManual; }},
      {"TX", "", "TX;", "", [](auto& s) { return s.transmitting; }},
      {"RX", "TX;", "RX;", "", [](auto& s) { return !s.transmitting; }},
      {"AT1", "", "AT1;", "", [](auto& s) { return s.tunerStarted; }},
      {"memory frequency in IF", "MC109;FN2;", "IF;",
       "IF00014000000     +000000109022000000;", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ts940 r;
    r.Feed(c.setup);
    EXPECT_EQ(r.Feed(c.command), c.answer);
    if (c.check) {
      EXPECT_TRUE(c.check(r.state()));
    }
  }
}

TEST(Ts940Test, MalformedAndUnknownCommandsAreIgnored) {
  Ts940 radio;
  const Ts940State before = radio.state();
  for (const char* bad :
       {"FA123;", "FA00040000000;", "FA00000100000;", "MD0;", "MD7;", "FN3;", "MC503;", "MC013;",
        "MC21;", "MR0509;", "MR0119;", "MR019;", "MW0306000070500009" "00000;",
        "MW0506000070500003" "00000;", "VB31;", "VB1;", "SL;", "LK2;", "SC;", "TX1;", "AT0;",
        "ZZ;", "\x7f;", "IF0;"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(radio.Feed(bad), "");
  }
  EXPECT_EQ(radio.state(), before);
  EXPECT_EQ(radio.Feed("if;lk;"), radio.IfRecord() + "LK0;");  // lower case works too
}

TEST(Ts940Test, ProgrammeScanRunsBetweenChannelNineAndZeroUnlessHeld) {
  Ts940 radio;  // bank 1: channel 9 14.000 MHz, channel 0 14.350 MHz
  radio.Feed("FA00014348500;SC1;\r");
  radio.Tick(Ts940::kProgramScanStepMs - 1);
  EXPECT_EQ(radio.state().vfoAFreq, 14348500);
  radio.Tick(1);
  EXPECT_EQ(radio.state().vfoAFreq, 14348500 + Ts940::kProgramScanStepHz);
  radio.Tick(Ts940::kProgramScanStepMs);  // past the upper edge: back to the lower
  EXPECT_EQ(radio.state().vfoAFreq, 14000000);
  radio.Feed("HD1;");
  radio.Tick(10 * Ts940::kProgramScanStepMs);
  EXPECT_EQ(radio.state().vfoAFreq, 14000000);
  radio.Feed("HD0;");
  radio.Tick(3 * Ts940::kProgramScanStepMs);
  EXPECT_EQ(radio.state().vfoAFreq, 14000000 + 3 * Ts940::kProgramScanStepHz);
  radio.Feed("SC0;");
  radio.Tick(10 * Ts940::kProgramScanStepMs);
  EXPECT_EQ(radio.state().vfoAFreq, 14000000 + 3 * Ts940::kProgramScanStepHz);
}

TEST(Ts940Test, MemoryScanVisitsChannelsThatHoldAFrequency) {
  Ts940 radio;  // bank 1 holds channels 0, 1, 2, 3 and 9
  radio.Feed("MS1;");
  EXPECT_EQ(radio.state().function, 2);
  std::vector<int> seen;
  for (int i = 0; i < 6; ++i) {
    radio.Tick(Ts940::kMemoryScanStepMs);
    seen.push_back(radio.state().channel);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 9, 0, 1}));
  radio.Feed("HD1;");
  radio.Tick(5 * Ts940::kMemoryScanStepMs);
  EXPECT_EQ(radio.state().channel, 1);
  radio.Feed("MS0;");
  EXPECT_FALSE(radio.state().hold);
  EXPECT_EQ(kenwood::IfReport::Parse(radio.IfRecord())->frequencyHz, 7050000);  // channel 1 stays selected
}

TEST(Ts940Test, KnobRespectsLockAndMemoryMode) {
  Ts940 radio;
  radio.Knob(3);
  EXPECT_EQ(radio.state().vfoAFreq, 14195030);
  radio.Feed("LK1;");
  radio.Knob(3);
  EXPECT_EQ(radio.state().vfoAFreq, 14195030);
  radio.Feed("LK0;FN2;");
  radio.Knob(3);
  EXPECT_EQ(radio.state().vfoAFreq, 14195030);
}

}  // namespace
}  // namespace sim
