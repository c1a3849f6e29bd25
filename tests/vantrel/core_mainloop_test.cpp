// The main loop: key traps and their order, the serial trap, LOG, CNTL,
// M TOG and QUIT, the restarts, and an idle loop that sleeps.
#include <string>

#include "tests/vantrel/fixture.h"

namespace vantrel::testing {
namespace {

using MainLoopTest = VantrelScenario;

TEST_F(MainLoopTest, QuitSendsAutoInformationOffAndClosesThePort) {
  StartToMainScreen();
  ClearWritten();
  FunctionKey(10);
  ASSERT_TRUE(RunUntil([&] { return Finished(); }, 1000));
  EXPECT_EQ(ExitCode(), 0);
  EXPECT_EQ(Written(), "ai0;");
  EXPECT_FALSE(vp.serial.IsOpen());
  EXPECT_EQ(Text(2), std::string(80, ' '));
}

TEST_F(MainLoopTest, MemoryToggleTurnsThePageAndSendsNothing) {
  auto table = ClearedMemoryTable();
  table[55] = "55f  3.550.00 LSB";
  WriteFile("DEFAULT.MRY", MemoryFileBytes(table));
  StartToMainScreen();
  ClearWritten();
  EXPECT_EQ(Text(13, 27, 17), "00f  0.000.00    ");
  EXPECT_EQ(Text(2, 45, 17), "11f  0.000.00    ");
  EXPECT_EQ(Text(23, 63, 17), "54f  0.000.00    ");
  FunctionKey(9);
  RunFor(1100);
  EXPECT_EQ(Text(13, 27, 17), "55f  3.550.00 LSB");
  EXPECT_EQ(Text(23, 63, 17), "99t  0.000.00    ");
  FunctionKey(9);
  RunFor(1100);
  EXPECT_EQ(Text(13, 27, 17), "00f  0.000.00    ");
  EXPECT_EQ(Written(), "");
}

TEST_F(MainLoopTest, SeveralPressesOfATrappedKeyCountOnce) {
  StartToMainScreen();
  FunctionKey(9);
  FunctionKey(9);
  RunFor(2100);
  EXPECT_EQ(memory().page, 55);
}

// A key pressed while a status update waits for an answer runs at once:
// its command goes out while the answer is on its way. That answer may be
// older than what the command made, so it is dropped and asked for again;
// the update then reads the rest.
TEST_F(MainLoopTest, KeysPressedWhileAStatusAnswerArrivesRunAtOnce) {
  StartToMainScreen();
  SetSilent(true);
  ClearWritten();
  vp.serial.Inject(IfRecord(14195000, "+0000", '0', '0', "00", '2', '0', '0'));
  ASSERT_TRUE(RunUntil([&] { return Written() == "fa;"; }, 1000));
  // Cursor right and M TOG while the update waits for its answer.
  Key(common::ExtendedKey(common::scan::kRight));
  FunctionKey(9);
  ASSERT_TRUE(RunUntil([&] { return Written() == "fa;ru;" && memory().page == 55; }, 50)) << Written();
  // The answer asked before "ru;": dropped, and "fa;" asked again.
  vp.serial.Inject(VfoAnswer('A', 14000000));
  ASSERT_TRUE(RunUntil([&] { return Written() == "fa;ru;fa;"; }, 1000)) << Written();
  vp.serial.Inject(VfoAnswer('A', 14195000));
  ASSERT_TRUE(RunUntil([&] { return Written() == "fa;ru;fa;fb;"; }, 1000)) << Written();
  vp.serial.Inject(VfoAnswer('B', 7050000));
  ASSERT_TRUE(RunUntil([&] { return Written() == "fa;ru;fa;fb;mr0000;"; }, 1000)) << Written();
  vp.serial.Inject(MemoryAnswer(0, 0, 1830000, 3));
  RunFor(100);
  EXPECT_EQ(Written(), "fa;ru;fa;fb;mr0000;");
  EXPECT_EQ(Text(3, 5, 9), "14.195.00") << "the answer older than the key's command was used";
  EXPECT_FALSE(app().keyboard().KeyWaiting()) << "a key was typed as its label";
  EXPECT_FALSE(ScreenHas("I/O Error"));
}

// The same while the report that starts an update is still arriving: the
// key goes first, and the update reads the report once it is whole.
TEST_F(MainLoopTest, KeysPressedWhileAReportArrivesRunAtOnce) {
  StartToMainScreen();
  SetSilent(true);
  ClearWritten();
  const std::string report = IfRecord(14195000, "+0000", '0', '0', "00", '2', '0', '0');
  vp.serial.Inject(report.substr(0, 20));
  RunFor(5);
  Key(common::ExtendedKey(common::scan::kRight));
  ASSERT_TRUE(RunUntil([&] { return Written() == "ru;"; }, 50)) << Written();
  vp.serial.Inject(report.substr(20));
  ASSERT_TRUE(RunUntil([&] { return Written() == "ru;fa;"; }, 1000)) << Written();
  EXPECT_FALSE(ScreenHas("I/O Error"));
}

// Keys typed without a pause put the status update off for half a second
// at most: then the update is read to its end between two keys. (Each key
// comes sooner than an answer can.)
TEST_F(MainLoopTest, KeysWithoutAPausePutTheStatusOffOnlyForAWhile) {
  StartToMainScreen();
  ClearWritten();
  vp.serial.Inject(IfRecord(14195000, "+0000", '0', '0', "00", '2', '0', '0'));
  constexpr int kPresses = 500;  // one each 3 ms: 1.5 s
  int endedAfter = 0;
  for (int i = 0; i < kPresses; ++i) {
    Key(common::ExtendedKey(i % 2 == 0 ? common::scan::kRight : common::scan::kLeft));
    RunFor(3);
    if (endedAfter == 0 && Written().find("mr0000;") != std::string::npos) endedAfter = i + 1;
  }
  RunFor(1000);
  EXPECT_GT(endedAfter, 0) << "the update never ended while keys came";
  EXPECT_LT(endedAfter, kPresses / 2);
  EXPECT_FALSE(ScreenHas("I/O Error"));
}

TEST_F(MainLoopTest, ExternalProgramsRestartOnceWithoutTitle) {
  for (int key : {7, 8}) {
    SCOPED_TRACE(key);
    common::testing::VirtualPlatform platform;
    auto link = sim::MakeSimulatedLink(sim::Model::kTs440, sim::LinkOptions{});
    platform.serial.SetPeer(link.get());
    WriteConfig("DEFAULT.MRY", '1');
    WriteFile("DEFAULT.MRY", MemoryFileBytes(ClearedMemoryTable()));
    bool clearedFirst = false;
    platform.shell.action = [&](const std::string&) {
      clearedFirst = platform.screen.Text(2) == std::string(80, ' ');
    };
    Vantrel program(platform.platform, Options{"/dev/simulated", true});
    common::testing::ProgramRunner run(platform, [&] { return program.Run(); });
    auto onScreen = [&](const std::string& text) {
      for (int row = 1; row <= 25; ++row) {
        if (platform.screen.Text(row).find(text) != std::string::npos) return true;
      }
      return false;
    };
    ASSERT_TRUE(run.RunUntil([&] { return onScreen("Press any key"); }, 5000));
    platform.keys.Type(" ");
    ASSERT_TRUE(run.RunUntil([&] { return platform.screen.Text(3, 5, 9) == "14.195.00"; }, 5000));

    platform.keys.Key(common::FunctionKey(key));
    ASSERT_TRUE(run.RunUntil([&] { return onScreen("Press any key"); }, 5000));
    EXPECT_EQ(platform.shell.lines, std::vector<std::string>{key == 7 ? "LOG" : "CNTL"});
    EXPECT_TRUE(clearedFirst);
    EXPECT_EQ(platform.screen.Text(1, 1, 31), "Press any key to continue . . .");
    EXPECT_FALSE(onScreen("THE 440 VANTREL"));
    EXPECT_EQ(platform.serial.OpenCount(), 2);
    platform.keys.Type(" ");
    ASSERT_TRUE(run.RunUntil([&] { return platform.screen.Text(3, 5, 9) == "14.195.00"; }, 5000));
    run.RunFor(10000);
    EXPECT_EQ(platform.serial.OpenCount(), 2) << "restarted more than once";
    EXPECT_EQ(platform.screen.Text(2, 8, 7), "RECEIVE");
  }
}

TEST_F(MainLoopTest, IdleLoopSleepsAndKeepsTheClockCurrent) {
  StartToMainScreen();
  EXPECT_EQ(Text(10, 34, 8), "12-20-26");
  const std::uint64_t before = vp.clock.Wakeups();
  const std::string time = Text(10, 7, 8);
  RunFor(60000);
  EXPECT_LT(vp.clock.Wakeups() - before, 130u);
  EXPECT_NE(Text(10, 7, 8), time);
  EXPECT_EQ(Text(10, 7, 6), "10:01:");
}

TEST_F(MainLoopTest, UntrappedKeysAreDiscarded) {
  StartToMainScreen();
  ClearWritten();
  Type("abc\r");
  RunFor(5000);
  EXPECT_FALSE(app().keyboard().KeyWaiting());
  EXPECT_EQ(Written(), "");
}

}  // namespace
}  // namespace vantrel::testing
