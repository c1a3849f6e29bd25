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

// The order of ts940ctl's lines on the link while 8 clients send frequency
// sets: the sets waiting at an idle point go out as one line (the newest),
// never two without a poll between them; and after a key's line come at
// least two polls (the one under way, and the one asked after the key whose
// reply shows what the key did) before any set.
TEST_F(OperatorFirstSession, Ts940ctlPollsForAKeyBeforeMoreSetsAndSendsTheNewestFrequencyOnly) {
  Start("ts940ctl");
  Flood(8, "F currVFO 14195000", "F currVFO 14196000");
  const std::size_t from = session_->radio().Received().size();
  ASSERT_TRUE(ReceivedAfter(from, "FA00014196000;\r", 10000)) << session_->radio().Log();
  // Twice: V to VFO B, and again as soon as the display shows it (the
  // moment a whole reply has just been decoded and the sets held back since
  // the first press are due), then the clients served again on VFO A.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::size_t pressed = 0;
    for (const char* vfo : {"B", "A"}) {
      pressed = session_->radio().Received().size();
      term().Send("V");
      // Row 4 names the VFO in use (row 19 the one the next press selects).
      EXPECT_TRUE(term().WaitFor(
          [&] { return term().Row(4).find(std::string("VFO-") + vfo) != std::string::npos; }, 5000))
          << vfo << "\n" << term().Screen();
    }
    EXPECT_TRUE(ReceivedAfter(pressed, "FA000141", 5000)) << session_->radio().Log();
  }
  std::vector<std::string> lines;  // what radiosim received since the flood began
  const std::string received = session_->radio().Received().substr(from);
  for (std::size_t at = 0, end; (end = received.find('\r', at)) != std::string::npos; at = end + 1) {
    lines.push_back(received.substr(at, end - at));
  }
  auto isSet = [](const std::string& l) { return l.rfind("FA", 0) == 0 || l.rfind("FB", 0) == 0; };
  const std::string poll = "LK;HD;MS;IF;";
  int sets = 0, keys = 0;
  int pollsSinceSet = 1, pollsSinceKey = 2;
  std::vector<std::size_t> setsTogether, setsBeforeKeyPoll;  // line numbers
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (l == poll) {
      ++pollsSinceSet;
      ++pollsSinceKey;
    } else if (isSet(l)) {
      ++sets;
      if (pollsSinceSet < 1) setsTogether.push_back(i);
      if (pollsSinceKey < 2) setsBeforeKeyPoll.push_back(i);
      pollsSinceSet = 0;
    } else if (l.rfind("FN", 0) == 0) {
      ++keys;
      pollsSinceKey = 0;
    }
  }
  EXPECT_TRUE(setsTogether.empty()) << setsTogether.size() << " sets right after another set, the first at line "
                                    << setsTogether.front() << " of\n" << received;
  EXPECT_TRUE(setsBeforeKeyPoll.empty()) << setsBeforeKeyPoll.size() << " sets before a key's poll, the first at line "
                                         << setsBeforeKeyPoll.front() << " of\n" << received;
  EXPECT_EQ(keys, 4);
  EXPECT_GE(sets, 4);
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
