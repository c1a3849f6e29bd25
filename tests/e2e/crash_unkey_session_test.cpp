// A program killed by a signal while the transmitter is keyed, in a real
// terminal against radiosim: the fatal-signal path writes "RX;" to the
// pseudo-terminal before the process dies, and the simulator, asked once the
// program is gone, reports that it receives. A set that is not keyed gets no
// "RX;". Skipped without rigctl (the server's clients key through it).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <memory>
#include <string>

#include "tests/e2e/support/loopback_client.h"
#include "tests/e2e/support/pty_terminal.h"
#include "tests/e2e/support/serving_session.h"

namespace e2e {
namespace {

enum class Keyer { kNobody, kClient, kOperator };

struct Case {
  const char* name;
  const char* program;  // "vantrel" or "ts940ctl"
  Keyer keyer;
  int signal;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CrashUnkeySession : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    if (FindOnPath("rigctl").empty()) GTEST_SKIP() << "Hamlib's rigctl is not installed";
    // The signals that dump core leave no core file behind.
    const rlimit noCore{0, 0};
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &noCore), 0);
  }

  void Start(const std::string& program) {
    vantrel_ = program == "vantrel";
    ASSERT_TRUE(StartServing(session_, port_, program));
  }

  // The simulator's transmit digit from its IF report, asked on the device
  // the program had: '1' transmitting, '0' receiving. The answer to a poll
  // the program did not read may still be queued: the report wanted is the
  // one after the answer to "FA;".
  char TransmitState() {
    SerialClient port(session_->radio().device());
    port.Write(vantrel_ ? "fa;if;" : "FA;IF;\r");
    std::string got;
    for (int i = 0; i < 300; ++i) {
      got += port.Read(1, 10);
      const std::size_t fa = got.rfind("FA");
      const std::size_t report = fa == std::string::npos ? fa : got.find("IF", fa);
      if (report != std::string::npos && got.size() >= report + 38) return got[report + 28];
    }
    return '?';
  }

  PtyTerminal& term() { return session_->terminal(); }

  std::unique_ptr<ProgramSession> session_;
  int port_ = 0;
  bool vantrel_ = false;
};

TEST_P(CrashUnkeySession, AFatalSignalUnkeysTheTransmitterItLeavesKeyed) {
  const Case& c = GetParam();
  Start(c.program);
  RadioSim& radio = session_->radio();
  const std::string keyed = vantrel_ ? "TX;" : "TX;\r";
  std::unique_ptr<LoopbackClient> client;
  if (c.keyer == Keyer::kClient) {
    // The client stays connected: nobody but the crash path unkeys for it.
    client = std::make_unique<LoopbackClient>(port_);
    ASSERT_TRUE(client->Send("T 1\n"));
    ASSERT_EQ(client->Read(7, 5000), "RPRT 0\n");
  } else if (c.keyer == Keyer::kOperator) {
    term().Send("*");
  }
  if (c.keyer != Keyer::kNobody) {
    ASSERT_TRUE(radio.WaitForReceived([&](const std::string& r) { return r.find(keyed) != std::string::npos; },
                                      5000))
        << radio.Log();
  }
  const std::size_t mark = radio.Received().size();
  ASSERT_EQ(::kill(term().pid(), c.signal), 0);
  ASSERT_TRUE(term().WaitExit(5000)) << term().Screen();
  EXPECT_EQ(term().ExitStatus(), 128 + c.signal);
  if (c.keyer == Keyer::kNobody) {
    const std::string after = radio.Received().substr(mark);
    EXPECT_EQ(after.find("RX;"), std::string::npos) << after;
  } else {
    // What the program wrote as it died may still be on its way to radiosim.
    const std::string unkey = vantrel_ ? "RX;" : "RX;\r";
    EXPECT_TRUE(radio.WaitForReceived(
        [&](const std::string& r) { return r.size() > mark && r.find(unkey, mark) != std::string::npos; }, 5000))
        << radio.Log();
  }
  EXPECT_EQ(TransmitState(), '0') << radio.Log();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CrashUnkeySession,
    ::testing::Values(Case{"VantrelClientSegv", "vantrel", Keyer::kClient, SIGSEGV},
                      Case{"VantrelClientQuit", "vantrel", Keyer::kClient, SIGQUIT},
                      Case{"Ts940ctlClientBus", "ts940ctl", Keyer::kClient, SIGBUS},
                      Case{"Ts940ctlOperatorAbort", "ts940ctl", Keyer::kOperator, SIGABRT},
                      // An ending signal: the program unkeys for its clients
                      // itself, the way out for the operator's own key.
                      Case{"Ts940ctlOperatorTerm", "ts940ctl", Keyer::kOperator, SIGTERM},
                      Case{"Ts940ctlNotKeyedSegv", "ts940ctl", Keyer::kNobody, SIGSEGV}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
