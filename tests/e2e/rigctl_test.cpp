// Cross-check of the simulators against hamlib's rigctl (TS-440S model 2002,
// TS-940S model 2011). Skipped when rigctl is not installed.
//
// What hamlib 4.5.4 does differently from the command set the programs use is
// pinned down here too, so that a change shows:
// - it probes with "ID;" first, which neither transceiver answers;
// - TS-440S: it finds the mode by cutting trailing non-digits off the IF
//   record (so positions 34-37 must be blanks); its memory read sends
//   "MR0005;" for channel 5, gets the right 24 characters and then crashes;
// - TS-940S: its memory read sends "MR0" + three digits and waits for 27
//   characters, which is not the TS-940S form (bank 1-4, 24 characters), so
//   the simulator does not answer it.
#include <gtest/gtest.h>

#include "tests/e2e/support/pty_terminal.h"

namespace e2e {
namespace {

class RigctlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rigctl_ = FindOnPath("rigctl");
    if (rigctl_.empty()) GTEST_SKIP() << "rigctl (hamlib) is not installed";
  }

  void StartSim(const std::string& model) {
    model_ = model;
    ASSERT_TRUE(sim_.Start(model)) << sim_.error();
  }

  RunResult Rigctl(const std::vector<std::string>& commands) {
    std::vector<std::string> argv = {rigctl_, "-m", model_ == "ts440" ? "2002" : "2011",
                                     "-r", sim_.device(), "-s", "4800",
                                     "--set-conf=retry=0,timeout=500"};
    argv.insert(argv.end(), commands.begin(), commands.end());
    RunResult r = RunProgram(argv, 15000);
    EXPECT_FALSE(r.timedOut) << r.output;
    return r;
  }

  static bool HasLine(const RunResult& r, const std::string& line) {
    return ("\n" + r.output).find("\n" + line + "\n") != std::string::npos;
  }

  // The simulator received these bytes (its log may split or join commands).
  bool WaitReceived(const std::string& bytes) {
    return sim_.WaitForReceived(
        [&](const std::string& r) { return r.find(bytes) != std::string::npos; }, 5000);
  }

  std::string rigctl_;
  std::string model_;
  RadioSim sim_;
};

TEST_F(RigctlTest, Ts440FrequencyModeAndVfo) {
  StartSim("ts440");
  RunResult r = Rigctl({"f", "m", "v"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(HasLine(r, "14195000")) << r.output;
  EXPECT_TRUE(HasLine(r, "USB")) << r.output;
  EXPECT_TRUE(HasLine(r, "VFOA")) << r.output;

  // VFO B selected on the transceiver.
  {
    SerialClient port(sim_.device());
    port.Write("fn1;");
  }
  ASSERT_TRUE(WaitReceived("fn1;")) << sim_.Log();
  r = Rigctl({"v", "f"});
  EXPECT_TRUE(HasLine(r, "VFOB")) << r.output;
  EXPECT_TRUE(HasLine(r, "7050000")) << r.output;
}

TEST_F(RigctlTest, Ts440SetFrequencyAndReadMemory) {
  StartSim("ts440");
  RunResult r = Rigctl({"F", "7123450", "f"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(HasLine(r, "7123450")) << r.output;
  EXPECT_TRUE(WaitReceived("FA00007123450;")) << sim_.Log();

  // rigctl itself fails after this exchange; the exchange is checked on the wire.
  Rigctl({"h", "5", "1"});
  EXPECT_TRUE(WaitReceived("MR0005;")) << sim_.Log();
  EXPECT_TRUE(sim_.WaitForLog("send MR000500018100000200000;", 5000)) << sim_.Log();
}

TEST_F(RigctlTest, Ts940FrequencyModeVfoAndSet) {
  StartSim("ts940");
  RunResult r = Rigctl({"f", "m", "v", "F", "7123450", "f"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_TRUE(HasLine(r, "14195000")) << r.output;
  EXPECT_TRUE(HasLine(r, "USB")) << r.output;
  EXPECT_TRUE(HasLine(r, "VFOA")) << r.output;
  EXPECT_TRUE(HasLine(r, "7123450")) << r.output;
  EXPECT_TRUE(WaitReceived("FA00007123450;")) << sim_.Log();
}

TEST_F(RigctlTest, Ts940MemoryReadUsesAnotherFormat) {
  StartSim("ts940");
  RunResult r = Rigctl({"h", "5", "1"});
  EXPECT_NE(r.output.find("timed out"), std::string::npos) << r.output;
  EXPECT_TRUE(WaitReceived("MR0005;")) << sim_.Log();
  EXPECT_EQ(sim_.Log().find("send MR"), std::string::npos) << sim_.Log();
  // The TS-940S form of the same read is answered.
  SerialClient port(sim_.device());
  port.Write("MR0109;\r");
  EXPECT_EQ(port.Read(24, 3000), "MR010900014000000200000;");
}

}  // namespace
}  // namespace e2e
