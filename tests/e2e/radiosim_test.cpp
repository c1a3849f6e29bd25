// radiosim as a program: its command line, the pseudo-terminal it serves,
// reopening, the log, pacing and the demo knob.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "tests/e2e/support/pty_terminal.h"

namespace e2e {
namespace {

TEST(RadiosimTest, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const std::vector<Case> cases = {
      {{"--help"}, 0},          {{"ts440", "--help"}, 0},
      {{}, 2},                  {{"ts123"}, 2},
      {{"ts440", "--bogus"}, 2}, {{"ts940", "--latency"}, 2},
      {{"ts940", "--latency", "soon"}, 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {BinPath("radiosim")};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    RunResult r = RunProgram(argv, 5000);
    SCOPED_TRACE(r.output);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, c.status);
    if (c.status == 2) {
      EXPECT_NE(r.output.find("Try 'radiosim --help'."), std::string::npos);
    }
  }
}

TEST(RadiosimTest, ServesTs440AndSurvivesReopening) {
  RadioSim sim;
  ASSERT_TRUE(sim.Start("ts440")) << sim.error();
  {
    SerialClient port(sim.device());
    port.Write("fa;");
    EXPECT_EQ(port.Read(14, 3000), "FA00014195000;");
    port.Write("FA00007000000;\r");
  }
  SerialClient again(sim.device());
  again.Write("fa;");
  EXPECT_EQ(again.Read(14, 3000), "FA00007000000;");
  std::string log = sim.Log();
  EXPECT_NE(log.find(" recv fa;\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" send FA00014195000;\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" recv FA00007000000;\\r"), std::string::npos) << log;
  EXPECT_EQ(sim.Stop(), 0);
}

TEST(RadiosimTest, LinkNamesThePseudoTerminalWhileItRuns) {
  TempDir dir;
  const std::string link = dir.File("ts440");
  // A link an earlier run left behind is replaced.
  ASSERT_EQ(symlink("/dev/pts/nonexistent", link.c_str()), 0);
  {
    RadioSim sim;
    ASSERT_TRUE(sim.Start("ts440", {"--link", link})) << sim.error();
    char target[256] = {};
    ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
    EXPECT_EQ(std::string(target), sim.ptyPath());
    SerialClient port(link);
    port.Write("fa;");
    EXPECT_EQ(port.Read(14, 3000), "FA00014195000;");
    EXPECT_EQ(sim.Stop(), 0);
  }
  struct stat st{};
  EXPECT_NE(lstat(link.c_str(), &st), 0);  // gone with the simulator

  // Anything else by that name is left alone.
  { std::ofstream(link) << "notes"; }
  RunResult r = RunProgram({BinPath("radiosim"), "ts440", "--link", link}, 5000);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "radiosim: " + link + " exists and is not a symbolic link; it is left as it is\n");
  std::ifstream in(link);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "notes");
}

TEST(RadiosimTest, Ts940AnswersAPollLine) {
  RadioSim sim;
  ASSERT_TRUE(sim.Start("ts940")) << sim.error();
  SerialClient port(sim.device());
  port.Write("LK;HD;MS;IF;\r");
  std::string reply = port.Read(50, 3000);
  ASSERT_EQ(reply.size(), 50u);
  EXPECT_EQ(reply.substr(0, 14), "LK0;HD0;MS0;IF");
  EXPECT_EQ(reply.substr(17, 7), "1419500");
}

TEST(RadiosimTest, PacedAnswersTakeTheLineTime) {
  RadioSim sim;
  ASSERT_TRUE(sim.Start("ts940", {"--pace", "--latency", "0"})) << sim.error();
  SerialClient port(sim.device());
  auto start = std::chrono::steady_clock::now();
  port.Write("LK;HD;MS;IF;\r");
  ASSERT_EQ(port.Read(50, 3000).size(), 50u);
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(ms, 110);  // 50 characters of 11 bits at 4800 baud: 114.6 ms
}

TEST(RadiosimTest, DemoKnobReportsInAutoInformationMode) {
  RadioSim sim;
  ASSERT_TRUE(sim.Start("ts440", {"--demo"})) << sim.error();
  SerialClient port(sim.device());
  port.Write("ai1;");
  ASSERT_EQ(port.Read(38, 3000).size(), 38u);  // the report on switching on
  std::string moved = port.Read(38, 9000);  // the knob turns within a few seconds
  ASSERT_EQ(moved.size(), 38u) << sim.Log();
  EXPECT_EQ(moved.substr(0, 2), "IF");
  EXPECT_NE(moved.substr(2, 11), "00014195000");
}

}  // namespace
}  // namespace e2e
