// Status poll, reply decoding and the status display of ts940ctl, on a line
// driven by hand.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/ts940ctl/fixture.h"

namespace ts940ctl::testing {
namespace {

struct Expect {
  int row, col;
  std::string text;
  int fg;
};

class Ts940Status : public ::testing::Test {
 protected:
  void SetUp() override { fx.StartToMainScreen(); }

  // Puts text on the line and lets exactly one poll pass take it.
  void Deliver(const std::string& text) {
    fx.vp.serial.Inject(text);
    fx.RunFor(250);
  }
  // A report the program has not seen yet is decoded in two passes: the new
  // frequency first, then flags and status.
  void Show(const Report& r) {
    Deliver(PollReply(r));
    Deliver(PollReply(r));
  }
  void Check(const std::vector<Expect>& expects, const std::string& what) {
    for (const Expect& e : expects) EXPECT_TRUE(fx.Shows(e.row, e.col, e.text, e.fg)) << what;
  }

  Ts940Fixture fx{Line::kManual};
};

TEST(Ts940Format, FrequencyTextsEndInTheSameColumn) {
  const struct {
    const char* field;
    const char* text;
  } cases[] = {
      {"1419500", " 14.195.00"}, {"0700000", "  7.000.00"}, {"0050000", "   500.00"},
      {"2999999", " 29.999.99"}, {"0100000", "  1.000.00"}, {"0015000", "   150.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(kenwood::ReadoutFrequency(kenwood::ParseFrequencyField(c.field).value()), c.text) << c.field;
  }
}

TEST_F(Ts940Status, FirstReplyShowsTheFrequencyThenTheNextPassDecodesTheRest) {
  Report r;
  r.mode = 1;
  Deliver(PollReply(r));
  EXPECT_TRUE(fx.Shows(5, 27, " 14.195.00", 13));
  EXPECT_TRUE(fx.Shows(7, 23, "   ")) << "a pass that shows a new frequency decodes nothing else";

  Deliver(PollReply(r));
  EXPECT_TRUE(fx.Shows(5, 27, " 14.195.00", 13));
  EXPECT_TRUE(fx.Shows(7, 23, "LSB", 7));
  EXPECT_TRUE(fx.Shows(11, 7, "RCV", 7));
  EXPECT_TRUE(fx.Shows(4, 44, "   "));
  EXPECT_TRUE(fx.Shows(4, 48, "   "));
  EXPECT_TRUE(fx.Shows(4, 25, " VFO-A      1   "));
  EXPECT_EQ(fx.app->statusScreen().decodes, 3);
  EXPECT_TRUE(fx.Shows(5, 66, " LS"));

  // A new frequency with RIT switched on: the read-out and the live panel
  // line change at once, RIT only one pass later.
  r.frequency = "1420000";
  r.rit = 1;
  Deliver(PollReply(r));
  EXPECT_TRUE(fx.Shows(5, 27, " 14.200.00", 13));
  EXPECT_TRUE(fx.Shows(5, 56, " 14.200.00 LS"));
  EXPECT_TRUE(fx.Shows(4, 44, "   "));
  Deliver(PollReply(r));
  EXPECT_TRUE(fx.Shows(4, 44, "RIT", 15));
}

// The start-up reads brought nothing: no VFO, send state or frequency is
// made up, and the panel is drawn from the first report that comes.
TEST_F(Ts940Status, ASilentStartShowsNothingUntilTheFirstReport) {
  EXPECT_TRUE(fx.Shows(4, 25, std::string(12, ' ')));
  EXPECT_TRUE(fx.Shows(11, 7, "   "));
  EXPECT_TRUE(fx.Shows(5, 53, "V-A" + std::string(13, ' ')));
  EXPECT_TRUE(fx.Shows(4, 53, "V-B" + std::string(13, ' ')));
  Show(Report{});
  EXPECT_TRUE(fx.Shows(4, 25, " VFO-A"));
  EXPECT_TRUE(fx.Shows(11, 7, "RCV"));
  EXPECT_TRUE(fx.Shows(5, 53, "V-A 14.195.00 US"));
  EXPECT_TRUE(fx.Shows(4, 53, "V-B" + std::string(13, ' ')));
}

// The reply a pass reads answers the poll before it: a command sent after
// that poll is not in it, and its flags and status must not undo the command.
TEST_F(Ts940Status, AReplyAskedBeforeTheLastCommandLeavesItsSwitchAlone) {
  Report r;
  Show(r);
  fx.Type("S", 1);
  fx.ToPollStart();  // asked with split on
  fx.Type("s", 1);   // split off before that reply came
  r.split = 1;
  Deliver(PollReply(r));
  EXPECT_FALSE(fx.model().split);
  EXPECT_TRUE(fx.Shows(7, 34, "     "));
  // Asked after the last command: the transceiver kept split on.
  Deliver(PollReply(r));
  EXPECT_TRUE(fx.model().split);
  EXPECT_TRUE(fx.Shows(7, 34, "Split", 15));
}

// Nor does such a reply take the read-out back to a frequency set before
// the last one.
TEST_F(Ts940Status, AReplyAskedBeforeTheLastCommandLeavesTheReadoutAlone) {
  Report r;
  Show(r);
  auto set = [&](const std::string& mhz) {
    for (const std::string& k : {std::string("F"), std::string("A"), mhz + "\r", std::string("2")}) fx.Type(k, 50);
  };
  set("14.2");
  EXPECT_TRUE(fx.Shows(5, 27, " 14.200.00", 13));
  Deliver(PollReply(r));  // asked before the set: 14.195.00
  EXPECT_TRUE(fx.Shows(5, 27, " 14.200.00", 13));
  set("14.21");
  r.frequency = "1420000";
  Deliver(PollReply(r));  // asked between the two sets
  EXPECT_TRUE(fx.Shows(5, 27, " 14.210.00", 13));
  r.frequency = "1421000";
  Deliver(PollReply(r));
  EXPECT_TRUE(fx.Shows(5, 27, " 14.210.00", 13));
  EXPECT_EQ(fx.model().frequencyHz, 14210000);
  r.frequency = "1422000";  // turned at the set
  Deliver(PollReply(r));
  EXPECT_TRUE(fx.Shows(5, 27, " 14.220.00", 13));
}

TEST_F(Ts940Status, IncompleteOrMisalignedRepliesAreDiscarded) {
  Report r;
  r.frequency = "0705000";
  const std::string reply = PollReply(r);
  Deliver(reply.substr(0, 44));
  EXPECT_TRUE(fx.Shows(5, 27, "          ")) << "44 characters";
  EXPECT_TRUE(fx.app->link().replyBuffer.empty());
  Deliver("X" + reply.substr(1));
  EXPECT_TRUE(fx.Shows(5, 27, "          ")) << "not beginning with L";
  Deliver("ZZ" + reply.substr(0, 48));
  EXPECT_TRUE(fx.Shows(5, 27, "          ")) << "reply not at the buffer's start";
  Deliver(reply.substr(0, 45));
  EXPECT_TRUE(fx.Shows(5, 27, "  7.050.00", 13)) << "45 characters";
}

TEST_F(Ts940Status, OneBurstOfEightyCharactersKeepsTheLastFifty) {
  Report r;
  r.frequency = "2100000";
  // 30 characters of noise that would also pass the "L" test if one of
  // them were kept.
  Deliver(std::string(30, 'L') + PollReply(r));
  EXPECT_TRUE(fx.Shows(5, 27, " 21.000.00", 13));
}

TEST_F(Ts940Status, EveryIndicatorOnAndOff) {
  struct Case {
    const char* name;
    std::function<void(Report&)> on;  // applied to the case's base report
    std::vector<Expect> shownOn, shownOff;
  };
  const std::vector<Case> cases = {
      {"lock", [](Report& r) { r.lock = 1; },
       {{4, 17, "F.LOCK", 15}, {11, 40, "F.LOCK", 15}, {21, 50, "F.LOCK", 15}},
       {{4, 17, "      ", 7}, {11, 40, "      ", 7}, {21, 50, "F.LOCK", 7}}},
      // Hold during a programme scan (without a scan the end-of-memory-scan
      // blanking would remove it at once).
      {"hold", [](Report& r) { r.hold = 1; },
       {{7, 55, "Hold", 31}, {22, 21, "S. HOLD", 31}},
       {{7, 55, "    ", 7}, {22, 21, "S. HOLD", 7}}},
      {"memory scan", [](Report& r) { r.memoryScan = 1; },
       {{7, 46, "M/S", 15}, {22, 6, "M. SCAN", 15}},
       {{7, 46, "   ", 7}, {22, 6, "M. SCAN", 7}}},
      {"rit", [](Report& r) { r.rit = 1; },
       {{4, 44, "RIT", 15}, {7, 60, "RIT", 15}, {19, 50, "RIT", 15}},
       {{4, 44, "   ", 7}, {7, 60, "   ", 7}, {19, 50, "RIT", 7}}},
      {"xit", [](Report& r) { r.xit = 1; },
       {{4, 48, "XIT", 15}, {7, 64, "XIT", 15}, {20, 50, "XIT", 15}},
       {{4, 48, "   ", 7}, {7, 64, "   ", 7}, {20, 50, "XIT", 7}}},
      {"transmit", [](Report& r) { r.transmit = 1; },
       {{11, 7, "   ", 7}, {7, 7, "SEND", 15}, {23, 50, "RECEIVE", 15}, {23, 21, "RECEIVE", 15}},
       {{11, 7, "RCV", 7}, {7, 7, "    ", 7}, {23, 50, "SEND   ", 7}, {23, 21, "SEND   ", 7}}},
      {"programme scan", [](Report& r) { r.programScan = 1; },
       {{7, 50, "Pg.S", 15}, {21, 21, "PG. SCAN", 15}},
       {{7, 50, std::string(10, ' '), 7}, {21, 21, "PG. SCAN", 7}}},
      {"split", [](Report& r) { r.split = 1; },
       {{7, 34, "Split", 15}, {10, 40, "SPLIT", 15}, {22, 50, "SPLIT", 15}},
       {{7, 34, "     ", 7}, {10, 40, "     ", 7}, {22, 50, "SPLIT", 7}}},
  };
  Show(Report{});
  for (const Case& c : cases) {
    Report base;
    if (std::string(c.name) == "hold") base.programScan = 1;
    Deliver(PollReply(base));
    Report r = base;
    c.on(r);
    Deliver(PollReply(r));
    Check(c.shownOn, std::string(c.name) + " on");
    Deliver(PollReply(base));
    Check(c.shownOff, std::string(c.name) + " off");
  }
}

TEST_F(Ts940Status, ModeColumnAndSuffix) {
  const struct {
    int code, row;
    const char *text, *suffix;
  } modes[] = {{1, 7, "LSB", " LS"}, {2, 8, "USB", " US"}, {3, 9, "CW", " CW"},
               {5, 10, "AM", " AM"}, {4, 11, "FM", " FM"}, {6, 12, "FSK", " FS"}};
  Report r;
  Show(r);
  for (const auto& m : modes) {
    r.mode = m.code;
    Deliver(PollReply(r));
    for (const auto& other : modes) {
      const std::string want = other.row == m.row ? other.text : std::string(strlen(other.text), ' ');
      EXPECT_TRUE(fx.Shows(other.row, 23, want, 7)) << "mode " << m.code;
    }
    EXPECT_TRUE(fx.Shows(5, 66, m.suffix)) << "mode " << m.code;
  }
  r.mode = 9;  // not a mode: the column is blanked, the suffix stays
  Deliver(PollReply(r));
  for (const auto& other : modes) {
    EXPECT_TRUE(fx.Shows(other.row, 23, std::string(strlen(other.text), ' ')));
  }
  EXPECT_EQ(fx.app->statusScreen().modeSuffix, " FS");
}

TEST_F(Ts940Status, OffsetTexts) {
  Report r;
  r.offset = "-0050";
  Show(r);
  EXPECT_TRUE(fx.Shows(5, 45, "-0.050"));
  r.offset = "+1200";
  Deliver(PollReply(r));
  EXPECT_TRUE(fx.Shows(5, 45, " 1.200"));
  EXPECT_EQ(fx.model().offsetHz, 1200);
}

TEST_F(Ts940Status, SourceLineForEachFunction) {
  Report r;
  r.bank = '3';
  r.channel = '7';
  Show(r);
  EXPECT_TRUE(fx.Shows(4, 25, " VFO-A      3   "));
  EXPECT_TRUE(fx.Shows(4, 42, "7"));
  EXPECT_TRUE(fx.Shows(19, 35, "VFO-B"));
  EXPECT_TRUE(fx.Shows(19, 6, "MEMORY", 7));

  r.function = 1;
  Deliver(PollReply(r));
  EXPECT_TRUE(fx.Shows(4, 25, " VFO-B      3   "));
  EXPECT_TRUE(fx.Shows(19, 35, "VFO-A"));

  r.function = 2;
  Deliver(PollReply(r));
  EXPECT_TRUE(fx.Shows(4, 25, "MEMORY BANK 3 CH 7"));
  EXPECT_TRUE(fx.Shows(19, 6, "MEMORY", 15));
  EXPECT_TRUE(fx.model().onMemory);

  r.function = 0;
  Deliver(PollReply(r));
  EXPECT_FALSE(fx.model().onMemory);
  EXPECT_TRUE(fx.Shows(19, 6, "MEMORY", 7));
}

TEST_F(Ts940Status, PanelLayouts) {
  Report a;  // VFO A on 14.195.00 USB
  Show(a);
  Report b = a;
  b.function = 1;
  b.frequency = "0705000";
  b.mode = 1;
  Show(b);
  // VFO B in use: it is the live line 5.
  EXPECT_TRUE(fx.Shows(4, 53, "V-A 14.195.00 US"));
  EXPECT_TRUE(fx.Shows(5, 53, "V-B  7.050.00 LS"));

  Report m = b;
  m.function = 2;
  m.frequency = "2120000";
  Show(m);
  // Memory: the panel keeps both VFOs, the last used (B) on row 4, and the
  // memory frequency does not go into it.
  EXPECT_TRUE(fx.Shows(4, 53, "V-B  7.050.00 LS"));
  EXPECT_TRUE(fx.Shows(5, 53, "V-A 14.195.00 US"));
  EXPECT_TRUE(fx.app->statusScreen().panelMemoryLayout);

  Show(b);  // back to VFO B
  EXPECT_FALSE(fx.app->statusScreen().panelMemoryLayout);
  EXPECT_TRUE(fx.Shows(4, 53, "V-A 14.195.00 US"));
  EXPECT_TRUE(fx.Shows(5, 53, "V-B  7.050.00 LS"));

  Show(a);  // and to VFO A
  EXPECT_TRUE(fx.Shows(4, 53, "V-B  7.050.00 LS"));
  EXPECT_TRUE(fx.Shows(5, 53, "V-A 14.195.00 US"));
}

TEST_F(Ts940Status, HoldStaysWhenMemoryScanEndsDuringProgrammeScan) {
  Report r;
  r.programScan = 1;
  Show(r);
  r.memoryScan = 1;
  r.hold = 1;
  r.programScan = 0;  // not decoded while the memory scan runs
  Deliver(PollReply(r));
  EXPECT_TRUE(fx.model().programScan);
  EXPECT_TRUE(fx.Shows(7, 55, "Hold", 31));
  r.memoryScan = 0;
  r.programScan = 1;
  Deliver(PollReply(r));
  EXPECT_TRUE(fx.Shows(7, 55, "Hold", 31));

  // Without the programme scan the end of the memory scan blanks "Hold".
  r.programScan = 0;
  Deliver(PollReply(r));
  r.memoryScan = 1;
  Deliver(PollReply(r));
  r.memoryScan = 0;
  Deliver(PollReply(r));
  EXPECT_TRUE(fx.Shows(7, 55, "    "));
}

TEST_F(Ts940Status, TunerRunKeepsTheSendReceiveIndicators) {
  Report r;
  Show(r);
  fx.app->TestModel().tuning = true;
  r.transmit = 1;
  Deliver(PollReply(r));
  EXPECT_TRUE(fx.Shows(11, 7, "RCV"));
  EXPECT_FALSE(fx.model().transmitting);
  fx.app->TestModel().tuning = false;
  r.split = 1;  // a change, so that the status is decoded again
  Deliver(PollReply(r));
  EXPECT_TRUE(fx.Shows(7, 7, "SEND", 15));
}

TEST_F(Ts940Status, GarbledRepliesAreDroppedAndCounted) {
  Report r;
  r.rit = 1;
  r.offset = "-0120";
  Show(r);
  auto screen = [&] {
    std::string all;
    for (int row = 1; row <= 25; ++row) all += fx.Text(row, 1, 80);
    return all;
  };
  const std::string before = screen();
  const std::string good = PollReply(r);
  // Every numeric field the program reads: the LK, HD and MS digits, the
  // frequency, the offset's digits and the status digits.
  const int numeric[] = {3,  7,  11, 18, 19, 20, 21, 22, 23, 24, 32, 33, 34,
                         35, 36, 37, 38, 40, 41, 42, 43, 44, 45};
  int dropped = 0;
  for (int pos : numeric) {
    std::string reply = good;
    reply[pos - 1] = pos % 2 ? '&' : '\x0b';
    Deliver(reply);
    EXPECT_EQ(fx.model().droppedReplies, ++dropped) << "position " << pos;
    EXPECT_TRUE(screen() == before) << "garbled position " << pos << " reached the screen";
    Deliver(good);  // the transceiver is not silent
  }
  // A function digit that names neither VFO nor the memory says nothing of
  // whose frequency the reply carries.
  for (char function : {'3', '9'}) {
    std::string reply = good;
    reply[42] = function;
    Deliver(reply);
    EXPECT_EQ(fx.model().droppedReplies, ++dropped) << "function " << function;
    EXPECT_TRUE(screen() == before) << "function " << function;
    Deliver(good);
  }
  // A character the program does not read may be anything.
  std::string filler = good;
  filler[26] = '&';
  r.frequency = "1420000";
  filler.replace(17, 7, r.frequency);
  Deliver(filler);
  EXPECT_EQ(fx.model().droppedReplies, dropped);
  EXPECT_TRUE(fx.Shows(5, 27, " 14.200.00", 13));
}

TEST_F(Ts940Status, SilenceIsAnnouncedAfterTwoSecondsOfPollsAndClearedByAReply) {
  const std::string notice =
      "No reply from the transceiver on /dev/ttyS0 - is it switched on and connected?";
  const auto& sent = fx.vp.serial.Written();
  std::int64_t firstPoll = -1;
  for (const auto& chunk : sent) {
    if (chunk.bytes == std::string(kPollCommand) + "\r") {
      firstPoll = chunk.atMs;
      break;
    }
  }
  ASSERT_GE(firstPoll, 0);
  auto shown = [&] { return fx.Text(24, 2, static_cast<int>(notice.size())) == notice; };
  ASSERT_TRUE(fx.RunUntil(shown, 3000, 1));
  EXPECT_GE(fx.vp.clock.NowMs() - firstPoll, 2000);
  EXPECT_LE(fx.vp.clock.NowMs() - firstPoll, 2000 + kReplyTimeoutMs);
  EXPECT_TRUE(fx.Shows(24, 2, notice, 14));

  Deliver(PollReply(Report{}));
  EXPECT_TRUE(fx.Shows(24, 1, std::string(80, ' ')));
  EXPECT_TRUE(fx.Shows(5, 27, " 14.195.00", 13));

  // Half a reply, then nothing.
  fx.vp.serial.Inject(PollReply(Report{}).substr(0, 30));
  const std::int64_t lastReply = fx.vp.clock.NowMs();
  fx.RunFor(1700);
  EXPECT_TRUE(fx.Shows(24, 1, std::string(80, ' ')));
  ASSERT_TRUE(fx.RunUntil(shown, 1000, 1));
  EXPECT_LE(fx.vp.clock.NowMs() - lastReply, 2000 + 2 * kReplyTimeoutMs);
}

}  // namespace
}  // namespace ts940ctl::testing
