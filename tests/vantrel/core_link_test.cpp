// The command link: wire forms, the 3-second guard, the I/O Error box in
// both positions, the restart, and answers mixed with the transceiver's own
// reports.
#include <filesystem>
#include <string>

#include "tests/vantrel/fixture.h"

namespace vantrel::testing {
namespace {

class LinkTest : public VantrelScenario {
 protected:
  // Waits until the program has written `command` as its last bytes, then
  // sends `answer` (nothing when empty) as the transceiver.
  void Answer(const std::string& command, const std::string& answer) {
    ASSERT_TRUE(RunUntil([&] { return EndsWith(Written(), command); }, 3000))
        << command << " not sent; written: " << Written();
    if (!answer.empty()) vp.serial.Inject(answer);
  }
  static bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
  }
  // Main screen, then the transceiver goes quiet: every answer by hand.
  void MainScreenWithHandDrivenLink() {
    StartToMainScreen();
    SetSilent(true);
    ClearWritten();
  }
  static std::string Report(const std::string& offset = "+0000", char rit = '0') {
    return IfRecord(14195000, offset, rit, '0', "00", '2', '0', '0');
  }
};

TEST_F(LinkTest, SilentTransceiverAtStartShowsCentredBoxThenRestartsWithTitle) {
  WriteConfig("DEFAULT.MRY", '1');
  WriteFile("DEFAULT.MRY", MemoryFileBytes(ClearedMemoryTable()));
  SetSilent(true);
  Start();
  RunFor(2990);
  EXPECT_FALSE(ScreenHas("I/O Error"));
  EXPECT_EQ(Written(), "ai0;\rif;");
  RunFor(20);
  EXPECT_EQ(Text(3, 29, 25), "\xC9" + std::string(23, '\xCD') + "\xBB");
  EXPECT_EQ(Text(4, 37, 9), "I/O Error");
  EXPECT_EQ(Text(6, 31, 19), "The TS-440S has not");
  EXPECT_EQ(Text(7, 31, 22), "responded to a Vantrel");
  EXPECT_EQ(Text(8, 31, 8), "command.");
  EXPECT_EQ(Text(10, 31, 22), "Press a key when you  ");
  EXPECT_EQ(Text(11, 31, 20), "are ready to restart");
  EXPECT_EQ(Text(12, 31, 12), "the Vantrel.");
  EXPECT_FALSE(ScreenHas("THE 440 VANTREL")) << "the screen is cleared for the box";
  const int beeps = vp.screen.BeepCount();
  EXPECT_GE(beeps, 3);

  // A function key acknowledges too; the start-up runs again, title first.
  SetSilent(false);
  FunctionKey(3);
  ASSERT_TRUE(RunUntil([&] { return ScreenHas("Press any key to continue . . ."); }));
  EXPECT_EQ(Text(3, 50, 15), "THE 440 VANTREL");
  EXPECT_EQ(vp.serial.OpenCount(), 2);
  EXPECT_EQ(Written().substr(0, 13), "ai0;\rif;ai0;\r");
  ContinueToMainScreen();
}

TEST_F(LinkTest, EscOrF10AtTheErrorBoxEndsTheProgramOtherKeysRestart) {
  struct Case {
    const char* name;
    bool onMainScreen;  // the box in the panel, else centred at the start
    std::string key;
    bool quits;
  } cases[] = {
      {"Esc at start", false, "\x1b", true},
      {"F10 at start", false, common::FunctionKey(10), true},
      {"F10 on the main screen", true, common::FunctionKey(10), true},
      {"Esc on the main screen", true, "\x1b", true},
      {"q", false, "q", false},
      {"Ctrl-C", false, "\x03", false},
      {"Ctrl-D on the main screen", true, "\x04", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteConfig("DEFAULT.MRY", '1');
    WriteFile("DEFAULT.MRY", MemoryFileBytes(ClearedMemoryTable()));
    OwnProgram own(Options{"/dev/ttyUSB0", true});
    auto& [platform, link, program, run] = own;
    auto silence = [&] {
      sim::Faults faults;
      faults.silent = true;
      link->SetFaults(faults);
    };
    int titleRow = 4;
    if (c.onMainScreen) {
      ASSERT_TRUE(own.ToMainScreen());
      silence();
      platform.serial.Inject(IfRecord(14195000, "+0120", '1', '0', "00", '2', '0', '0'));
      titleRow = 13;
    } else {
      silence();
    }
    ASSERT_TRUE(run.RunUntil([&] { return platform.screen.Text(titleRow).find("I/O Error") != std::string::npos; },
                             5000));
    EXPECT_EQ(platform.screen.Text(25, 1, 28), "Esc or F10: quit the Vantrel");
    EXPECT_NE(platform.screen.Text(titleRow + 6).find("Press a key when you  "), std::string::npos);
    link->SetFaults(sim::Faults{});
    platform.keys.Key(c.key);
    run.RunFor(100);
    EXPECT_EQ(run.Finished(), c.quits);
    if (c.quits) {
      EXPECT_EQ(run.ExitCode(), 1);
      EXPECT_EQ(program.ExitMessage(), "vantrel: the TS-440S has not responded on /dev/ttyUSB0\n");
      EXPECT_FALSE(platform.serial.IsOpen());
    } else {
      EXPECT_EQ(platform.serial.OpenCount(), 2) << "no restart";
      EXPECT_EQ(platform.screen.Text(25).find("Esc or F10"), std::string::npos) << "the hint stayed";
      EXPECT_EQ(program.ExitMessage(), "");
    }
  }
}

TEST_F(LinkTest, CutAnswerIsDiscardedAfterTheGuard) {
  WriteConfig("DEFAULT.MRY", '1');
  WriteFile("DEFAULT.MRY", MemoryFileBytes(ClearedMemoryTable()));
  SetSilent(true);
  Start();
  Answer("if;", Report().substr(0, 37));
  RunFor(2900);
  EXPECT_FALSE(ScreenHas("I/O Error"));
  RunFor(200);
  EXPECT_EQ(Text(4, 37, 9), "I/O Error");
  EXPECT_EQ(vp.serial.Buffered(), "");
  EXPECT_EQ(Written(), "ai0;\rif;");
  // The cut record does not reach the next start.
  Type(" ");
  RunFor(1);
  Answer("ai0;\rif;", Report());
  Answer("fn1;if;", IfRecord(7050000, "+0000", '0', '0', "00", '1', '1', '0'));
  Answer("fn0;", "");
  ASSERT_TRUE(RunUntil([&] { return ScreenHas("Press any key to continue . . ."); }));
  EXPECT_EQ(model().vfo[0].mode, kenwood::Mode::kUsb);
  EXPECT_EQ(model().vfo[1].mode, kenwood::Mode::kLsb);
}

TEST_F(LinkTest, AnswerInTwoBurstsCompletes) {
  MainScreenWithHandDrivenLink();
  vp.serial.Inject(Report());
  const std::string fa = VfoAnswer('A', 14200000);
  ASSERT_TRUE(RunUntil([&] { return EndsWith(Written(), "fa;"); }, 1000));
  vp.serial.InjectAt(Now() + 10, fa.substr(0, 7));
  vp.serial.InjectAt(Now() + 1500, fa.substr(7));
  Answer("fb;", VfoAnswer('B', 7050000));
  Answer("mr0000;", MemoryAnswer(0, 0, 1830000, 3));
  ASSERT_TRUE(RunUntil([&] { return Text(3, 5, 9) == "14.200.00"; }, 1000));
  EXPECT_FALSE(ScreenHas("I/O Error"));
  EXPECT_EQ(Written(), "fa;fb;mr0000;");
}

TEST_F(LinkTest, TimeOutOnMainScreenUsesPanelAndAbandonsTheUpdate) {
  MainScreenWithHandDrivenLink();
  const std::string row3 = Text(3);
  vp.serial.Inject(Report("+0120", '1'));
  Answer("fa;", VfoAnswer('A', 14200000));
  Answer("fb;", "");
  RunFor(3100);
  EXPECT_EQ(Text(13, 9, 9), "I/O Error");
  EXPECT_EQ(Text(15, 3, 19), "The TS-440S has not");
  EXPECT_EQ(Text(21, 3, 12), "the Vantrel.");
  EXPECT_EQ(Text(12, 1, 25), "\xC9" + std::string(23, '\xCD') + "\xBB") << "the frame stays";
  EXPECT_EQ(Text(2, 8, 7), "RECEIVE") << "the main screen stays";
  // The update stopped at the failed read: no read-out, no further command.
  EXPECT_EQ(Text(3), row3);
  EXPECT_EQ(Written(), "fa;fb;");
  RunFor(5000);
  EXPECT_EQ(Written(), "fa;fb;");

  SetSilent(false);
  Type("x");
  ASSERT_TRUE(RunUntil([&] { return ScreenHas("Press any key to continue . . ."); }));
  EXPECT_EQ(Text(3, 50, 15), "THE 440 VANTREL");
  EXPECT_EQ(Written().substr(6, 5), "ai0;\r");
  ContinueToMainScreen();
  EXPECT_EQ(Text(3, 5, 13), "14.195.00 USB");
}

TEST_F(LinkTest, ReportDuringAnExchangeIsKeptForTheNextUpdate) {
  MainScreenWithHandDrivenLink();
  vp.serial.Inject(Report());
  // The transceiver reports a change (RIT on) just before it answers "fa;".
  Answer("fa;", Report("+0120", '1') + VfoAnswer('A', 14195000));
  Answer("fb;", VfoAnswer('B', 7050000));
  Answer("mr0000;", MemoryAnswer(0, 0, 1830000, 3));
  // The kept report runs the next update at once, without waiting.
  Answer("mr0000;fa;", VfoAnswer('A', 14195000));
  Answer("fb;", VfoAnswer('B', 7050000));
  Answer("mr0000;", MemoryAnswer(0, 0, 1830000, 3));
  ASSERT_TRUE(RunUntil([&] { return Text(4, 8, 8) == "VA + RIT"; }, 1000));
  EXPECT_EQ(Text(3, 5, 9), "14.195.12");
  EXPECT_EQ(Text(7, 23, 19), "RX Increment..+0.12");
  EXPECT_FALSE(ScreenHas("I/O Error"));
}

TEST_F(LinkTest, TwoQueuedReportsShowTheLatest) {
  MainScreenWithHandDrivenLink();
  vp.serial.Inject(Report() + Report("+0050", '1'));
  Answer("fa;", VfoAnswer('A', 14195000));
  Answer("fb;", VfoAnswer('B', 7050000));
  Answer("mr0000;", MemoryAnswer(0, 0, 1830000, 3));
  ASSERT_TRUE(RunUntil([&] { return Text(4, 8, 8) == "VA + RIT"; }, 1000));
  EXPECT_EQ(Text(3, 5, 9), "14.195.05");
  RunFor(4000);
  EXPECT_FALSE(ScreenHas("I/O Error"));
  EXPECT_EQ(Written(), "fa;fb;mr0000;") << "one update for both";
}


TEST_F(LinkTest, TimeOutAtAnyStartUpReadAbandonsTheStart) {
  // Memory mode: "if;", then "fn1;" "if;", then "fn0;" "if;", then "fn2;".
  const std::string steps[] = {"ai0;\rif;", "fn1;if;", "fn0;if;"};
  for (int answered = 0; answered < 3; ++answered) {
    SCOPED_TRACE(answered);
    common::testing::VirtualPlatform platform;
    WriteConfig("", '1');
    std::filesystem::remove("DEFAULT.MRY");
    Vantrel program(platform.platform, Options{"/dev/simulated", true});
    common::testing::ProgramRunner run(platform, [&] { return program.Run(); });
    std::string expected;
    for (int i = 0; i <= answered; ++i) {
      expected += steps[i];
      ASSERT_TRUE(run.RunUntil([&] { return platform.serial.WrittenText() == expected; }, 1000))
          << platform.serial.WrittenText();
      if (i < answered) {
        platform.serial.Inject(IfRecord(14195000, "+0000", '0', '0', "05", '2', i == 0 ? '2' : '1', '0'));
      }
    }
    run.RunFor(3100);
    EXPECT_EQ(platform.screen.Text(4, 37, 9), "I/O Error");
    run.RunFor(5000);
    EXPECT_EQ(platform.serial.WrittenText(), expected) << "work went on after the time-out";
    EXPECT_FALSE(std::filesystem::exists("DEFAULT.MRY"));
    EXPECT_EQ(ReadFile("vantrel.def"), std::string(12, ' ') + "1");
    platform.keys.Type(" ");
    // (A restart lets a late report of the run before in first.)
    run.RunFor(200);
    EXPECT_EQ(platform.serial.OpenCount(), 2);
    EXPECT_EQ(platform.serial.WrittenText(), expected + "ai0;\rif;");
  }
}

// A key or a report that came after the program last looked but before the
// wait began ends the wait at once, as one that comes during it does; with
// nothing new, the wait lasts until its deadline.
TEST(LinkWaitTest, InputThatCameBeforeTheWaitEndsItAtOnce) {
  common::testing::VirtualPlatform platform;
  common::TrapKeyboard keyboard(platform.keys, platform.screen);
  Link link(platform.platform, keyboard);
  link.Open("");
  platform.clock.Grant(10'000);

  platform.keys.Type("x");
  std::int64_t start = platform.clock.NowMs();
  link.Wait(start + 1000);
  EXPECT_EQ(platform.clock.NowMs(), start) << "a key";
  EXPECT_EQ(keyboard.ReadKey(), "x");

  link.SetSerialTrap(common::TrapState::kHeld);
  platform.serial.Inject(IfRecord(14195000, "+0000", '0', '0', "00", '2', '0', '0'));
  start = platform.clock.NowMs();
  link.Wait(start + 1000);
  EXPECT_EQ(platform.clock.NowMs(), start) << "a report";
  EXPECT_TRUE(link.TakeUpdatePending());

  start = platform.clock.NowMs();
  link.Wait(start + 1000);
  EXPECT_EQ(platform.clock.NowMs(), start + 1000) << "nothing new";
}

// A query's answer is waited for later, or given way to a key; a command
// sent meanwhile overtakes it, and an exchange started meanwhile never takes
// the older answer for its own.
TEST(LinkQueryTest, AnOutstandingAnswerIsNeverTakenForALaterOne) {
  common::testing::VirtualPlatform platform;
  auto transceiver = sim::MakeSimulatedLink(sim::Model::kTs440, sim::LinkOptions{});
  platform.serial.SetPeer(transceiver.get());
  common::TrapKeyboard keyboard(platform.keys, platform.screen);
  Link link(platform.platform, keyboard);
  link.Open("");
  platform.clock.Grant(10'000);
  const std::string vfoA = VfoAnswer('A', 14195000);
  const std::string vfoB = VfoAnswer('B', 7050000);
  ASSERT_EQ(link.Exchange("fa;", vfoA.size()), vfoA);

  link.Query("fa;", vfoA.size());
  platform.keys.Type("x");
  const auto keyWaiting = [&] { return keyboard.KeyWaiting(); };
  EXPECT_EQ(link.AwaitAnswer(keyWaiting).kind, Link::QueryOutcome::kGaveWay);
  EXPECT_TRUE(link.QueryOutstanding());
  EXPECT_EQ(keyboard.ReadKey(), "x");
  const Link::QueryOutcome answered = link.AwaitAnswer(keyWaiting);
  EXPECT_EQ(answered.kind, Link::QueryOutcome::kAnswered);
  EXPECT_EQ(answered.answer, vfoA);

  link.Query("fa;", vfoA.size());
  link.SendPlain("ru;");
  EXPECT_EQ(link.AwaitAnswer({}).kind, Link::QueryOutcome::kOvertaken);

  link.Query("fa;", vfoA.size());
  EXPECT_EQ(link.Exchange("fb;", vfoB.size()), vfoB);
  EXPECT_FALSE(link.QueryOutstanding());
  EXPECT_EQ(platform.serial.WrittenText(), "fa;fa;fa;ru;fa;fb;");
}

}  // namespace
}  // namespace vantrel::testing
