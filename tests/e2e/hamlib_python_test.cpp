// Split as WSJT-X sets it up, through Hamlib's own calls (Debian's
// python3-hamlib, the NET rigctl backend): split on with VFO B to transmit,
// rig_set_freq(RIG_VFO_B) and rig_get_freq(RIG_VFO_B), the transmit VFO's
// mode; for both programs on radiosim. VFO B changes and VFO A stays, and
// the frequency goes to VFO B without a VFO switch on the line. Also the
// split mode as rigctl's protocol sends it ("X USB -1"). Skipped without
// python3-hamlib.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/support/loopback_client.h"
#include "tests/e2e/support/pty_terminal.h"

namespace e2e {
namespace {

// Debian's python3 with the Hamlib module, or "".
std::string PythonWithHamlib() {
  for (const std::string& python : {std::string("/usr/bin/python3"), FindOnPath("python3")}) {
    if (python.empty()) continue;
    const RunResult r = RunProgram({python, "-c", "import Hamlib"}, 10000);
    if (r.status == 0) return python;
  }
  return "";
}

// What WSJT-X's "Rig" split does through Hamlib. A second connection reads
// VFO B back, so that the answer comes from the server, not from the first
// one's cache.
constexpr const char* kScript = R"(
import sys, Hamlib
Hamlib.rig_set_debug(Hamlib.RIG_DEBUG_NONE)
def rig():
    r = Hamlib.Rig(Hamlib.RIG_MODEL_NETRIGCTL)
    r.set_conf("rig_pathname", sys.argv[1])
    r.open()
    return r
def check(r, what):
    if r.error_status != 0:
        print(what, "failed:", r.error_status)
        sys.exit(1)
r = rig()
a = int(r.get_freq(Hamlib.RIG_VFO_A)); check(r, "get_freq A")
r.set_split_vfo(Hamlib.RIG_SPLIT_ON, Hamlib.RIG_VFO_B); check(r, "set_split_vfo")
r.set_freq(Hamlib.RIG_VFO_B, 21074000); check(r, "set_freq B")
r.set_mode(Hamlib.RIG_MODE_USB, -1, Hamlib.RIG_VFO_B); check(r, "set_mode B")
other = rig()
print(int(other.get_freq(Hamlib.RIG_VFO_B)), int(other.get_freq(Hamlib.RIG_VFO_A)) == a)
print(Hamlib.rig_strrmode(other.get_mode(Hamlib.RIG_VFO_B)[0]))
r.set_split_vfo(Hamlib.RIG_SPLIT_OFF, Hamlib.RIG_VFO_A); check(r, "split off")
r.close()
other.close()
)";

struct Program {
  const char* name;
  const char* model;
  const char* frequencyToB;  // on the line
  const char* switchToB;     // the VFO switch that must not come with it
  const char* modeOfB;       // the mode of VFO B: selected, MD, back
};
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

class HamlibPython : public ::testing::TestWithParam<Program> {
 protected:
  void SetUp() override {
    python_ = PythonWithHamlib();
    if (python_.empty()) GTEST_SKIP() << "python3-hamlib is not installed";
    for (int attempt = 0; attempt < 5; ++attempt) {
      session_ = std::make_unique<ProgramSession>();
      std::ofstream(session_->workDir().File("vantrel.def")) << "DEFAULT.MRY 1";
      std::ofstream(session_->workDir().File("DEFAULT.MRY")) << std::string(110 * 17, ' ');
      port_ = FreeLoopbackPort();
      ASSERT_TRUE(session_->Start({BinPath(GetParam().name), "--listen", "127.0.0.1:" + std::to_string(port_)},
                                  GetParam().model, {"--pace"}))
          << session_->error();
      PtyTerminal& term = session_->terminal();
      if (!term.WaitFor([&] { return !term.Running(); }, 300)) break;
    }
    // Unattended: no key; served once the transceiver has been read.
    ASSERT_TRUE(WaitUntil(
        [&] {
          LoopbackClient c(port_);
          return c.connected() && c.Send("f\n") && c.Read(9, 1000) == "14195000\n";
        },
        15000))
        << session_->terminal().Screen();
  }
  void TearDown() override {
    if (!session_ || !session_->terminal().Running()) return;
    // QUIT: F10 in vantrel, Q in ts940ctl.
    if (std::string(GetParam().name) == "vantrel") {
      session_->terminal().Press(Key::kF10);
    } else {
      session_->terminal().Send("Q");
    }
    session_->terminal().WaitExit(5000);
  }

  std::string python_;
  std::unique_ptr<ProgramSession> session_;
  int port_ = 0;
};

TEST_P(HamlibPython, SplitAsWsjtxSetsItUpLandsOnVfoB) {
  const std::string script = session_->workDir().File("split.py");
  std::ofstream(script) << kScript;
  const std::size_t from = session_->radio().Received().size();
  const RunResult r = RunProgram({python_, script, "127.0.0.1:" + std::to_string(port_)}, 30000);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, "21074000 True\nUSB\n");
  const std::string wire = session_->radio().Received().substr(from);
  const std::size_t toB = wire.find(GetParam().frequencyToB);
  ASSERT_NE(toB, std::string::npos) << wire;
  // The frequency went to VFO B as it is, with no switch before it.
  EXPECT_EQ(wire.substr(0, toB).find(GetParam().switchToB), std::string::npos) << wire;
  EXPECT_NE(wire.find(GetParam().modeOfB, toB), std::string::npos) << wire;
}

// rigctl's own split mode with split on: the transmit VFO's mode is set,
// the VFO in use stays.
TEST_P(HamlibPython, TheSplitModeGoesToTheTransmitVfo) {
  LoopbackClient client(port_);
  ASSERT_TRUE(client.connected());
  ASSERT_TRUE(client.Send("S 1 VFOB\n"));
  ASSERT_EQ(client.Read(7, 5000), "RPRT 0\n");
  const std::size_t from = session_->radio().Received().size();
  ASSERT_TRUE(client.Send("X USB -1\nx\nm\n"));
  EXPECT_EQ(client.Read(25, 5000), "RPRT 0\nUSB\n2400\nUSB\n2400\n");
  EXPECT_TRUE(session_->radio().WaitForReceived(
      [&](const std::string& wire) { return wire.find(GetParam().modeOfB, from) != std::string::npos; }, 5000))
      << session_->radio().Received().substr(from);
  ASSERT_TRUE(client.Send("S 0 VFOA\n"));
  EXPECT_EQ(client.Read(7, 5000), "RPRT 0\n");
}

INSTANTIATE_TEST_SUITE_P(Programs, HamlibPython,
                         ::testing::Values(Program{"vantrel", "ts440", "FB00021074000;", "fn1;", "fn1;md2;fn0;"},
                                           Program{"ts940ctl", "ts940", "FB00021074000;", "FN1;",
                                                   "FN1;MD2;FN0;"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
