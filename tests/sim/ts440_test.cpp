#include "sim/ts440.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace sim {
namespace {

class Ts440Test : public ::testing::Test {
 protected:
  Ts440 radio;
  const Ts440State& st() { return radio.state(); }
};

TEST_F(Ts440Test, IfRecordLayoutPositionByPosition) {
  Ts440State& s = radio.mutableState();
  s.vfoBFreq = 7123450;
  s.vfoBMode = 3;
  s.function = 1;
  s.memoryChannel = 95;
  s.split = true;
  s.rit = true;
  s.xit = false;
  s.offset = -50;
  std::string r = radio.IfRecord();
  ASSERT_EQ(r.size(), 38u);
  auto at = [&](int pos, int len) { return r.substr(pos - 1, len); };  // 1-based
  EXPECT_EQ(at(1, 2), "IF");
  EXPECT_EQ(at(3, 11), "00007123450");
  EXPECT_EQ(at(6, 7), "0712345");  // the 10 MHz to 10 Hz digits
  EXPECT_EQ(at(14, 5), "     ");
  EXPECT_EQ(at(19, 5), "-0050");
  EXPECT_EQ(at(24, 1), "1");
  EXPECT_EQ(at(25, 1), "0");
  EXPECT_EQ(at(26, 1), "0");
  EXPECT_EQ(at(27, 2), "95");
  EXPECT_EQ(at(29, 1), "0");
  EXPECT_EQ(at(30, 1), "3");
  EXPECT_EQ(at(31, 1), "1");
  EXPECT_EQ(at(32, 1), "0");
  EXPECT_EQ(at(33, 1), "1");
  EXPECT_EQ(at(34, 4), "    ");
  EXPECT_EQ(at(38, 1), ";");

  s.offset = 1270;
  s.function = 2;
  s.channels[95] = {21300000, 5, 21400000, 4};
  r = radio.IfRecord();
  EXPECT_EQ(r.substr(2, 11), "00021300000");  // memory: the channel's receive half
  EXPECT_EQ(r.substr(18, 5), "+1270");
  EXPECT_EQ(r[29], '5');
  EXPECT_EQ(r[30], '2');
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
  EXPECT_EQ(radio.IfRecord().substr(18, 5), "-1270");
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
  EXPECT_EQ(r.substr(2, 11), "00007000010");
  // Each changing command of a burst gets its own report, after its answer.
  r = radio.Feed("rt1;fa;ru;");
  ASSERT_EQ(r.size(), 38u + 14u + 38u);
  EXPECT_EQ(r.substr(0, 2), "IF");
  EXPECT_EQ(r[23], '1');
  EXPECT_EQ(r.substr(38, 14), "FA00007000010;");
  EXPECT_EQ(r.substr(52 + 18, 5), "+0010");
  EXPECT_EQ(radio.Feed("ai0;"), "");
  EXPECT_EQ(radio.Feed("ru;"), "");
}

TEST_F(Ts440Test, FrontPanelHelpersReport) {
  EXPECT_EQ(radio.Knob(5), "");  // auto-information off
  EXPECT_EQ(st().vfoAFreq, 14195050);
  radio.Feed("ai1;");
  std::string r = radio.Knob(-2);
  EXPECT_EQ(r.substr(2, 11), "00014195030");
  EXPECT_EQ(radio.SetVfoFrequency(1, 3550000), radio.IfRecord());
  EXPECT_EQ(st().vfoBFreq, 3550000);
  EXPECT_EQ(radio.SelectFunction(2).substr(30, 1), "2");
  EXPECT_EQ(radio.Knob(3), "");  // no knob tuning on a memory
  EXPECT_EQ(radio.SelectMemoryChannel(91).substr(26, 2), "91");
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
