// Both programs serving with --listen while nobody is at the keyboard: the
// title goes on by itself, a transceiver that falls silent is found and
// clients are told so, a device that goes away is opened again once it is
// back, all without a key; Esc still ends the program with one line saying
// why. Also vantrel's set answers as a client with a short time-out (as
// fldigi's) needs them.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/support/loopback_client.h"
#include "tests/e2e/support/pty_terminal.h"

namespace e2e {
namespace {

struct Program {
  const char* name;
  const char* model;
  const char* errorText;  // the screen of a device that went away
};
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

// One program on radiosim through a link of the test's own ("radio" in its
// working directory), so that the device can go away and come back under
// the same name.
class UnattendedServer : public ::testing::TestWithParam<Program> {
 protected:
  void Start(const std::vector<std::string>& simArgs = {}, const std::vector<std::string>& programArgs = {}) {
    const Program& p = GetParam();
    link_ = work_.File("radio");
    WriteBytes(work_.File("vantrel.def"), "DEFAULT.MRY 1");
    WriteBytes(work_.File("DEFAULT.MRY"), std::string(110 * 17, ' '));
    for (int attempt = 0; attempt < 5; ++attempt) {
      ASSERT_TRUE(NewRadio(simArgs));
      port_ = FreeLoopbackPort();
      term_ = std::make_unique<PtyTerminal>();
      std::vector<std::string> argv = {BinPath(p.name), "--listen", "127.0.0.1:" + std::to_string(port_), "--device",
                                       link_};
      argv.insert(argv.end(), programArgs.begin(), programArgs.end());
      term_->Start(argv, {}, work_.path());
      // A port another program took meanwhile ends the program at once.
      if (!term_->WaitFor([&] { return !term_->Running(); }, 300)) return;
      ASSERT_NE(term_->Output().find("cannot listen"), std::string::npos) << term_->Output();
    }
    FAIL() << "no free port";
  }
  void TearDown() override {
    if (term_ && term_->Running()) {
      ::kill(term_->pid(), SIGTERM);
      term_->WaitExit(5000);
    }
    if (radio_ && stopped_) ::kill(radio_->pid(), SIGCONT);
  }

  // A new radiosim behind the link.
  bool NewRadio(const std::vector<std::string>& simArgs = {}) {
    radio_ = std::make_unique<RadioSim>();
    if (!radio_->Start(GetParam().model, simArgs)) return false;
    std::filesystem::remove(link_);
    std::filesystem::create_symlink(radio_->device(), link_);
    return true;
  }
  void Silence(bool on) {
    ASSERT_EQ(::kill(radio_->pid(), on ? SIGSTOP : SIGCONT), 0);
    stopped_ = on;
  }

  // One query on a connection of its own; "" when none was answered.
  std::string Query(const std::string& line, std::size_t expected, int timeoutMs = 2000) {
    LoopbackClient client(port_);
    if (!client.connected() || !client.Send(line)) return "";
    return client.Read(expected, timeoutMs);
  }
  bool Serves(const std::string& answer, int timeoutMs) {
    return WaitUntil([&] { return Query("f\n", answer.size(), 1000) == answer; }, timeoutMs);
  }

  TempDir work_;
  std::string link_;
  std::unique_ptr<RadioSim> radio_;
  std::unique_ptr<PtyTerminal> term_;
  int port_ = 0;
  bool stopped_ = false;
};

TEST_P(UnattendedServer, ServesWithoutAKeyAndThroughASilence) {
  Start();
  PtyTerminal& term = *term_;
  // No key: the title goes on by itself and the frequency is served.
  ASSERT_TRUE(Serves("14195000\n", 15000)) << term.Screen();

  // The transceiver falls silent: clients hear of it (after vantrel's own
  // look at a quiet link), and once it answers again it is served again.
  Silence(true);
  EXPECT_TRUE(Serves("RPRT -5\n", 30000)) << term.Screen();
  Silence(false);
  EXPECT_TRUE(Serves("14195000\n", 30000)) << term.Screen();
}

TEST_P(UnattendedServer, ADeviceThatComesBackIsTakenUpWithoutAKey) {
  Start();
  PtyTerminal& term = *term_;
  ASSERT_TRUE(Serves("14195000\n", 15000)) << term.Screen();
  // The device goes away: the error screen counts down to its own retries,
  // a set meanwhile is refused at once, and a new device under the same
  // name is taken up without a key.
  radio_->Stop();
  ASSERT_TRUE(term.WaitForText(GetParam().errorText, 20000)) << term.Screen();
  EXPECT_TRUE(term.WaitFor([&] { return term.ScreenContains("in 3 s") || term.ScreenContains("IN 3 S"); }, 10000))
      << term.Screen();
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(Query("F 7000000\n", 8), "RPRT -5\n");
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(1500));
  ASSERT_TRUE(NewRadio());
  EXPECT_TRUE(Serves("14195000\n", 30000)) << term.Screen();
}

TEST_P(UnattendedServer, EscAtTheErrorScreenStillEndsItWithTheReason) {
  Start();
  PtyTerminal& term = *term_;
  ASSERT_TRUE(Serves("14195000\n", 15000)) << term.Screen();
  radio_->Stop();
  ASSERT_TRUE(term.WaitForText(GetParam().errorText, 20000)) << term.Screen();
  term.Press(Key::kEsc);
  ASSERT_TRUE(term.WaitExit(10000)) << term.Screen();
  EXPECT_EQ(term.ExitStatus(), 1);
  EXPECT_TRUE(term.ScreenContains(std::string(GetParam().name) + ": ")) << term.Screen();
}

INSTANTIATE_TEST_SUITE_P(Programs, UnattendedServer,
                         ::testing::Values(Program{"vantrel", "ts440", "I/O Error"},
                                           Program{"ts940ctl", "ts940", "error #25"}),
                         [](const auto& info) { return std::string(info.param.name); });

class VantrelSetAnswers : public UnattendedServer {};

// fldigi's client: 200 ms for an answer, then the request again, twice. Sets
// that change nothing are answered at once, so it stays in step; a read
// after a set answered sees the set.
TEST_P(VantrelSetAnswers, AClientWithAShortTimeOutStaysInStep) {
  Start({"--pace"});
  ASSERT_TRUE(Serves("14195000\n", 15000)) << term_->Screen();
  LoopbackClient client(port_);
  ASSERT_TRUE(client.connected());
  int retries = 0;
  for (const char* set : {"T 0\n", "M USB 0\n", "S 0 VFOA\n", "V VFOA\n", "F 14195000\n", "T 0\n"}) {
    SCOPED_TRACE(set);
    std::string answer;
    for (int attempt = 0; attempt < 3 && answer.empty(); ++attempt) {
      if (attempt > 0) ++retries;
      ASSERT_TRUE(client.Send(set));
      answer = client.Read(7, 200);
    }
    EXPECT_EQ(answer, "RPRT 0\n");
  }
  EXPECT_EQ(retries, 0);
  // Sets that change something: the answer follows the transceiver, and
  // the read after it in the same write sees what the set did.
  struct Row {
    const char* lines;
    std::string answer;
  } rows[] = {
      {"F 7074000\nf\n", "RPRT 0\n7074000\n"},
      {"M LSB 2400\nm\n", "RPRT 0\nLSB\n2400\n"},
      {"J 300\nj\n", "RPRT 0\n300\n"},
      {"Z 200\nz\n", "RPRT 0\n200\n"},
      {"J 0\nZ 0\nj\nz\n", "RPRT 0\nRPRT 0\n0\n0\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.lines);
    ASSERT_TRUE(client.Send(row.lines));
    EXPECT_EQ(client.Read(row.answer.size(), 5000), row.answer);
  }
  // A client's keying shows on the screen with the client's address.
  ASSERT_TRUE(client.Send("T 1\n"));
  EXPECT_EQ(client.Read(7, 5000), "RPRT 0\n");
  EXPECT_TRUE(term_->WaitFor([&] { return term_->Row(6).find("TX 127.0.0.1:") != std::string::npos; }, 5000))
      << term_->Screen();
  ASSERT_TRUE(client.Send("T 0\n"));
  EXPECT_EQ(client.Read(7, 5000), "RPRT 0\n");
  EXPECT_TRUE(term_->WaitFor([&] { return term_->Row(6).find("TRANSMIT") != std::string::npos; }, 5000))
      << term_->Screen();
  // Nothing was left over: the next answer is the next request's.
  ASSERT_TRUE(client.Send("f\n"));
  EXPECT_EQ(client.Read(9, 2000), "7074000\n");
}

// After LOG the start-up's last screen serves sets too: one that comes
// while it shows is carried out and answered, not left to time out.
TEST_P(VantrelSetAnswers, ASetAfterLogIsCarriedOutAtTheStartUpScreen) {
  Start({}, {"--log-command", "true"});
  ASSERT_TRUE(Serves("14195000\n", 15000)) << term_->Screen();
  ASSERT_TRUE(term_->WaitForText("1SELECT", 5000)) << term_->Screen();
  term_->Press(Key::kF7);
  ASSERT_TRUE(term_->WaitForText("Press any key to continue", 10000)) << term_->Screen();
  const std::size_t from = radio_->Received().size();
  const auto asked = std::chrono::steady_clock::now();
  EXPECT_EQ(Query("F 7074000\n", 7, 5000), "RPRT 0\n");
  EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(2000));
  EXPECT_NE(radio_->Received().find("FA00007074000;", from), std::string::npos) << radio_->Received().substr(from);
  EXPECT_TRUE(Serves("7074000\n", 5000)) << term_->Screen();
}

INSTANTIATE_TEST_SUITE_P(Vantrel, VantrelSetAnswers, ::testing::Values(Program{"vantrel", "ts440", "I/O Error"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
