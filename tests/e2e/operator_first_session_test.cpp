// The operator at the keyboard comes first: while network clients send set
// commands back to back (Debian's rigctl, fed from a pipe, one set after the
// answer to the last), every key pressed is still acted on, in a real
// terminal against radiosim. Skipped without rigctl.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/support/background_process.h"
#include "tests/e2e/support/pty_terminal.h"
#include "tests/e2e/support/serving_session.h"

namespace e2e {
namespace {

class OperatorFirstSession : public ::testing::Test {
 protected:
  void SetUp() override {
    rigctl_ = FindOnPath("rigctl");
    if (rigctl_.empty()) GTEST_SKIP() << "Hamlib's rigctl is not installed";
  }

  void Start(const std::string& program) {
    ASSERT_TRUE(StartServing(session_, port_, program, {}, {"--pace"}));
  }

  // `clients` rigctl processes, each sending the sets `a` and `b` in turn,
  // the next one as soon as the last is answered, until the test ends.
  void Flood(int clients, const std::string& a, const std::string& b) {
    const std::string script = "while :; do echo '" + a + "'; echo '" + b + "'; done | " + rigctl_ +
                               " -m 2 -r 127.0.0.1:" + std::to_string(port_) + " - >/dev/null 2>&1";
    for (int i = 0; i < clients; ++i) {
      flood_.push_back(std::make_unique<BackgroundProcess>());
      flood_.back()->Start({"/bin/sh", "-c", script});
    }
  }

  // Waits until radiosim received `text` after the first `from` bytes.
  bool ReceivedAfter(std::size_t from, const std::string& text, int timeoutMs) {
    return session_->radio().WaitForReceived(
        [&](const std::string& r) { return r.size() > from && r.find(text, from) != std::string::npos; },
        timeoutMs);
  }

  // How often `text` occurs in what radiosim received after `from` bytes.
  std::size_t CountAfter(std::size_t from, const std::string& text) {
    const std::string r = session_->radio().Received();
    std::size_t n = 0;
    for (std::size_t at = r.find(text, from); at != std::string::npos; at = r.find(text, at + 1)) ++n;
    return n;
  }

  PtyTerminal& term() { return session_->terminal(); }

  std::string rigctl_;
  std::unique_ptr<ProgramSession> session_;
  int port_ = 0;
  std::vector<std::unique_ptr<BackgroundProcess>> flood_;
};

TEST_F(OperatorFirstSession, Ts940ctlActsOnEveryKeyWhileClientsSendSets) {
  Start("ts940ctl");
  Flood(8, "F currVFO 14195000", "F currVFO 14196000");
  ASSERT_TRUE(ReceivedAfter(session_->radio().Received().size(), "FA00014196000;\r", 10000))
      << session_->radio().Log();
  // V switches the VFO back and forth: each press is one "FN" line, and the
  // status display follows the transceiver.
  for (const char* vfo : {"B", "A", "B", "A"}) {
    SCOPED_TRACE(vfo);
    const std::size_t from = session_->radio().Received().size();
    term().Send("V");
    EXPECT_TRUE(ReceivedAfter(from, std::string("FN") + (vfo[0] == 'A' ? "0" : "1") + ";\r", 5000))
        << term().Screen();
    EXPECT_TRUE(term().WaitForText(std::string(" VFO-") + vfo + " ", 5000)) << term().Screen();
  }
  term().Send("Q");
  EXPECT_TRUE(term().WaitExit(5000)) << term().Screen();
}

TEST_F(OperatorFirstSession, VantrelActsOnEveryKeyWhileClientsSendSets) {
  Start("vantrel");
  Flood(8, "F currVFO 14195000", "F currVFO 14196000");
  ASSERT_TRUE(ReceivedAfter(session_->radio().Received().size(), "FA00014196000;", 10000))
      << session_->radio().Log();
  // Five offset steps, each acted on.
  const std::size_t from = session_->radio().Received().size();
  for (int i = 0; i < 5; ++i) {
    term().Press(Key::kRight);
    EXPECT_TRUE(WaitUntil([&] { return CountAfter(from, "ru;") == static_cast<std::size_t>(i + 1); }, 5000))
        << i;
    ReceivedAfter(session_->radio().Received().size(), "FA", 5000);
  }
  term().Press(Key::kF10);
  EXPECT_TRUE(term().WaitExit(5000)) << term().Screen();
}

}  // namespace
}  // namespace e2e
