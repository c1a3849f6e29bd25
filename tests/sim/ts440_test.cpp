#include "sim/ts440.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kenwood/status_report.h"

namespace sim {
namespace {

class Ts440Test : public ::testing::Test {
 protected:
  Ts440 radio;
  const Ts440State& st() { return radio.state(); }
};

// The report in a text the transceiver sent; fails the test when it does not read.
kenwood::IfReport Report(const std::string& text) {
  auto r = kenwood::IfReport::Parse(text);
  EXPECT_TRUE(r) << "not an IF report: \"" << text << '"';
  return r.value_or(kenwood::IfReport{});
}

TEST_F(Ts440Test, IfRecordCarriesTheState) {
  Ts440State& s = radio.mutableState();
  s.vfoBFreq = 7123450;
  s.vfoBMode = 3;
  s.function = 1;
  s.memoryChannel = 95;
  s.split = true;
  s.rit = true;
  s.xit = false;
  s.offset = -50;
  s.transmitting = true;
  // Blanks at 14-18 and 34-37 (the reserved positions), no bank, no scan.
  EXPECT_EQ(radio.IfRecord(), "IF00007123450     -00501009513101    ;");
  EXPECT_EQ(Report(radio.IfRecord()), (kenwood::IfReport{.frequencyHz = 7123450,
                                                         .offsetHz = -50,
                                                         .rit = true,
                                                         .memoryChannel = 95,
                                                         .transmitting = true,
                                                         .mode = kenwood::Mode::kCw,
                                                         .function = kenwood::Function::kVfoB,
                                                         .split = true}));

  s.offset = 1270;
  s.function = 2;
  s.transmitting = false;
  s.channels[95] = {21300000, 5, 21400000, 4};
  const kenwood::IfReport memory = Report(radio.IfRecord());
  EXPECT_EQ(memory.frequencyHz, 21300000);  // memory: the channel's receive half
  EXPECT_EQ(memory.offsetHz, 1270);
  EXPECT_EQ(memory.mode, kenwood::Mode::kAm);
  EXPECT_EQ(memory.function, kenwood::Function::kMemory);
  EXPECT_FALSE(memory.transmitting);
}

struct Case {
  const char* name;
  std::string setup;    // sent first, answers dropped
  std::string command;  // sent next
  std::string answer;   // expected answer to it
  std::function<bool(const Ts440State&)> check;
};

TEST_F(Ts440Test, CommandTable) {
  const std::vector<Case> cases = {
      {"read A", "", "fa;", "FA00014195000;", nullptr},
      {"read B", "", "fb;", "FB00007050000;", nullptr},
      {"set A", "", "FA00007050000;", "", [](auto& s) { return s.vfoAFreq == 7050000; }},
      {"set B lower f", "", "fB00003500000;", "", [](auto& s) { return s.vfoBFreq == 3500000; }},
      {"set then read", "FA00021000010;", "fa;", "FA00021000010;", nullptr},
      {"fn1", "", "fn1;", "", [](auto& s) { return s.function == 1; }},
      {"fn2", "", "fn2;", "", [](auto& s) { return s.function == 2; }},
      {"md on A", "", "md3;", "", [](auto& s) { return s.vfoAMode == 3 && s.vfoBMode == 1; }},
      {"md on B", "fn1;", "md6;", "", [](auto& s) { return s.vfoBMode == 6 && s.vfoAMode == 2; }},
      {"md on memory", "fn2;MC012;", "md4;",
       "", [](auto& s) { return s.channels[12].rxMode == 4 && s.vfoAMode == 2; }},
      {"MC0nn", "", "MC007;\r", "", [](auto& s) { return s.memoryChannel == 7; }},
      {"MCnn", "", "MC42;", "", [](auto& s) { return s.memoryChannel == 42; }},
      {"mr receive", "mw0033000070500003" "00000;", "mr0033;", "MR003300007050000300000;", nullptr},
      {"mr transmit", "mw1095000142250002" "00000;", "mr1095;", "MR109500014225000200000;", nullptr},
      {"mr empty", "", "mr0050;", "MR005000000000000000000;", nullptr},
      {"mw receive", "", "mw0007000070500003" "00000;",
       "", [](auto& s) { return s.channels[7] == Ts440Channel{7050000, 3, 0, 0}; }},
      {"Mw from an answer", "", "Mw0007000211000002" "00000;",
       "", [](auto& s) { return s.channels[7].rxFreq == 21100000 && s.channels[7].rxMode == 2; }},
      {"Mw transmit half", "", "Mw1092000142000001" "00000;",
       "", [](auto& s) { return s.channels[92].txFreq == 14200000 && s.channels[92].txMode == 1; }},
      {"mw clears", "", "mw0004" "00000000000000000;",
       "", [](auto& s) { return s.channels[4] == Ts440Channel{}; }},
      {"split on", "", "sp1;", "", [](auto& s) { return s.split; }},
      {"split off", "sp1;", "sp0;", "", [](auto& s) { return !s.split; }},
      {"rit", "", "rt1;", "", [](auto& s) { return s.rit && !s.xit; }},
      {"xit", "", "xt1;", "", [](auto& s) { return s.xit && !s.rit; }},
      {"ru", "", "ru;", "", [](auto& s) { return s.offset == 10; }},
      {"rd", "", "rd;\r", "", [](auto& s) { return s.offset == -10; }},
      {"rc", "ru;ru;ru;", "rc;", "", [](auto& s) { return s.offset == 0; }},
      {"up USB", "", "up;", "", [](auto& s) { return s.vfoAFreq == 14195010; }},
      {"dn USB", "", "dn;", "", [](auto& s) { return s.vfoAFreq == 14194990; }},
      {"up AM", "md5;", "up;", "", [](auto& s) { return s.vfoAFreq == 14195100; }},
      {"dn FM on B", "fn1;md4;", "dn;", "", [](auto& s) { return s.vfoBFreq == 7049900; }},
      {"up in memory steps the channel", "fn2;MC099;", "up;",
       "", [](auto& s) { return s.memoryChannel == 0 && s.vfoAFreq == 14195000; }},
      {"tx keys", "", "tx;", "", [](auto& s) { return s.transmitting; }},
      {"TX twice", "TX;", "TX;", "", [](auto& s) { return s.transmitting; }},
      {"rx unkeys", "tx;", "rx;", "", [](auto& s) { return !s.transmitting; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ts440 r;
    r.Feed(c.setup);
    EXPECT_EQ(r.Feed(c.command), c.answer);
    if (c.check) {
      EXPECT_TRUE(c.check(r.state()));
    }
  }
}

TEST_F(Ts440Test, OffsetIsClampedAtPlusMinus1270) {
  for (int i = 0; i < 130; ++i) radio.Feed("ru;");
  EXPECT_EQ(st().offset, 1270);
  for (int i = 0; i < 300; ++i) radio.Feed("rd;");
  EXPECT_EQ(st().offset, -1270);
  EXPECT_EQ(Report(radio.IfRecord()).offsetHz, -1270);
}

TEST_F(Ts440Test, AutoInformationReportsEachChange) {
  EXPECT_EQ(radio.Feed("fa00007000000;"), "");  // off: silent
  std::string first = radio.Feed("ai1;");
  EXPECT_EQ(first, radio.IfRecord());  // one report on switching on
  EXPECT_EQ(radio.Feed("ai1;"), radio.IfRecord());  // and again when repeated
  EXPECT_EQ(radio.Feed("fn0;"), "");                // no change, no report
  EXPECT_EQ(radio.Feed("fa;"), "FA00007000000;");   // a read changes nothing
  std::string r = radio.Feed("up;");
  EXPECT_EQ(r, radio.IfRecord());
  EXPECT_EQ(Report(r).frequencyHz, 7000010);
  // Each changing command of a burst gets its own report, after its answer.
  r = radio.Feed("rt1;fa;ru;");
  ASSERT_EQ(r.size(), 38u + 14u + 38u);
  EXPECT_TRUE(Report(r.substr(0, 38)).rit);
  EXPECT_EQ(r.substr(38, 14), "FA00007000010;");
  EXPECT_EQ(Report(r.substr(52)).offsetHz, 10);
  EXPECT_EQ(radio.Feed("ai0;"), "");
  EXPECT_EQ(radio.Feed("ru;"), "");
}

TEST_F(Ts440Test, KeyingIsReportedLikeAnyOtherChange) {
  radio.Feed("ai1;");
  const std::string keyed = radio.Feed("TX;");
  EXPECT_EQ(keyed, radio.IfRecord());
  EXPECT_TRUE(Report(keyed).transmitting);
  EXPECT_EQ(radio.Feed("tx;"), "");  // already keyed: no change, no report
  EXPECT_TRUE(Report(radio.Feed("fn1;")).transmitting);
  const std::string unkeyed = radio.Feed("rx;\r");
  EXPECT_FALSE(Report(unkeyed).transmitting);
  EXPECT_EQ(Report(unkeyed).function, kenwood::Function::kVfoB);
  EXPECT_EQ(radio.Feed("RX;"), "");
  for (const char* bad : {"tx1;", "rx0;", "TX ;"}) EXPECT_EQ(radio.Feed(bad), "") << bad;
  EXPECT_FALSE(st().transmitting);
}

TEST_F(Ts440Test, FrontPanelHelpersReport) {
  EXPECT_EQ(radio.Knob(5), "");  // auto-information off
  EXPECT_EQ(st().vfoAFreq, 14195050);
  radio.Feed("ai1;");
  EXPECT_EQ(Report(radio.Knob(-2)).frequencyHz, 14195030);
  EXPECT_EQ(radio.SetVfoFrequency(1, 3550000), radio.IfRecord());
  EXPECT_EQ(st().vfoBFreq, 3550000);
  EXPECT_EQ(Report(radio.SelectFunction(2)).function, kenwood::Function::kMemory);
  EXPECT_EQ(radio.Knob(3), "");  // no knob tuning on a memory
  EXPECT_EQ(Report(radio.SelectMemoryChannel(91)).memoryChannel, 91);
  EXPECT_EQ(radio.SetVfoMode(0, 9), "");  // not a mode
}

TEST_F(Ts440Test, MalformedAndUnknownCommandsAreIgnored) {
  const Ts440State before = st();
  for (const char* bad :
       {"fa1234;", "FA0001419500;", "FA000141950000;", "FA0001419x000;", "FA00031000000;",
        "md0;", "md7;", "md;", "fn3;", "fn;", "MC1;", "MC123;", "MCx1;", "mr0;", "mr2005;",
        "mr0105;", "mw00070007050000300000;", "mw0007000070500009" "00000;",
        "mw1007000070500003" "00000;", "sp2;", "rt;", "ru1;", "up5;", "xx;", ";", "\x01\x02;",
        "ai;", "if1;"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(radio.Feed(bad), "");
  }
  EXPECT_EQ(st(), before);
  // A long run of noise without ";" is dropped, and the next command works.
  EXPECT_EQ(radio.Feed(std::string(500, 'x') + ";fa;"), "FA00014195000;");
}

TEST_F(Ts440Test, LetterCaseAndLineEndsDoNotMatter) {
  for (const char* cmd : {"if;", "IF;", "If;", "iF;", "if;\r", "\rif;", "i\rf;"}) {
    SCOPED_TRACE(cmd);
    EXPECT_EQ(radio.Feed(cmd), radio.IfRecord());
  }
  // Bytes may come in pieces.
  EXPECT_EQ(radio.Feed("f"), "");
  EXPECT_EQ(radio.Feed("b"), "");
  EXPECT_EQ(radio.Feed(";"), "FB00007050000;");
}

}  // namespace
}  // namespace sim
