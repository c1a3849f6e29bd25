// vantrel serving Hamlib NET rigctl (--listen) in a real terminal against
// radiosim, driven by Debian's rigctl and rigctld: queries answered without
// a byte on the line, sets sent as the keys send them, with the screen
// following; sets while a pull-down is open and while LOG runs; the
// transmitter unkeyed for a client that goes and before the program ends;
// the busy port. Skipped without rigctl/rigctld.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/support/background_process.h"
#include "tests/e2e/support/loopback_client.h"
#include "tests/e2e/support/rigctl_words.h"
#include "tests/e2e/support/rigctld_front.h"
#include "tests/e2e/support/pty_terminal.h"

namespace e2e {
namespace {

class VantrelServerSession : public ::testing::Test {
 protected:
  void SetUp() override {
    rigctl_ = FindOnPath("rigctl");
    rigctld_ = FindOnPath("rigctld");
    if (rigctl_.empty() || rigctld_.empty()) GTEST_SKIP() << "Hamlib's rigctl/rigctld are not installed";
  }

  // vantrel serving on a free port, up to its main screen; the memory file
  // is there already, so the start reads no channels.
  void StartVantrel(const std::vector<std::string>& extra = {}, const std::vector<std::string>& simArgs = {}) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      session_ = std::make_unique<ProgramSession>();
      WriteBytes(session_->workDir().File("vantrel.def"), "DEFAULT.MRY 1");
      WriteBytes(session_->workDir().File("DEFAULT.MRY"), std::string(110 * 17, ' '));
      port_ = e2e::FreeLoopbackPort();
      std::vector<std::string> argv = {BinPath("vantrel"), "--listen", "127.0.0.1:" + std::to_string(port_)};
      argv.insert(argv.end(), extra.begin(), extra.end());
      ASSERT_TRUE(session_->Start(argv, "ts440", simArgs)) << session_->error();
      PtyTerminal& term = session_->terminal();
      ASSERT_TRUE(term.WaitFor([&] { return term.ScreenContains("Press any key") || !term.Running(); }, 10000))
          << term.Screen();
      if (term.Running()) break;
      ASSERT_NE(term.Output().find("cannot listen"), std::string::npos) << term.Output();  // taken meanwhile
    }
    PtyTerminal& term = session_->terminal();
    term.Send(" ");
    ASSERT_TRUE(term.WaitForText("14.195.00 USB", 5000)) << term.Screen();
  }

  PtyTerminal& term() { return session_->terminal(); }
  RadioSim& radio() { return session_->radio(); }

  RunResult Rigctl(int port, const std::vector<std::string>& commands) {
    std::vector<std::string> argv = {rigctl_, "-m", "2", "-r", "127.0.0.1:" + std::to_string(port)};
    // Ours is in Hamlib's VFO mode, a rigctld in front is not.
    const std::vector<std::string> words = port == port_ ? WithCurrentVfo(commands) : commands;
    argv.insert(argv.end(), words.begin(), words.end());
    RunResult r = RunProgram(argv, 20000);
    EXPECT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    return r;
  }
  RunResult Rigctl(const std::vector<std::string>& commands) { return Rigctl(port_, commands); }

  // What radiosim received after the first `from` bytes contains `text`.
  bool ReceivedAfter(std::size_t from, const std::string& text, int timeoutMs = 5000) {
    return radio().WaitForReceived(
        [&](const std::string& r) { return r.size() > from && r.find(text, from) != std::string::npos; },
        timeoutMs);
  }

  std::unique_ptr<ProgramSession> session_;
  int port_ = 0;
  std::string rigctl_, rigctld_;
};

TEST_F(VantrelServerSession, QueriesComeFromTheModelAndSetsGoOutAsTheKeysSendThem) {
  // At the pace of the line, so that a report comes well after its set.
  StartVantrel({}, {"--pace"});
  // rigctl's opening and its queries: nothing on the serial line.
  const std::size_t before = radio().Received().size();
  EXPECT_EQ(Rigctl({"f", "m", "v", "t", "s", "i"}).output, "14195000\nUSB\n2400\nVFOA\n0\n0\nVFOA\n14195000\n");
  EXPECT_EQ(radio().Received().size(), before) << radio().Received().substr(before);

  // Each set: the bytes its key sends, the read-out, and the read-back by a
  // new rigctl (answered once the status update of the report has run).
  struct Row {
    std::vector<std::string> set;
    std::string sent;
    std::string readout;  // "" when the read-out row does not change
    std::vector<std::string> query;
    std::string answer;
  } rows[] = {
      {{"F", "7074000"}, "FA00007074000;", " 7.074.00 USB", {"f"}, "7074000\n"},
      {{"M", "LSB", "0"}, "md1;", " 7.074.00 LSB", {"m"}, "LSB\n2400\n"},
      {{"V", "VFOB"}, "fn1;", " 7.050.00 LSB", {"v", "f"}, "VFOB\n7050000\n"},
      {{"I", "7060000"}, "FB00007060000;", " 7.060.00 LSB", {"f"}, "7060000\n"},  // split off: VFO B itself
      {{"S", "1", "VFOA"}, "sp1;", "", {"s", "i"}, "1\nVFOA\n7074000\n"},
      {{"X", "CW", "0"}, "fn0;md3;fn1;", "", {"x"}, "CW\n2400\n"},
      {{"T", "1"}, "TX;", "", {"t"}, "1\n"},
      {{"T", "0"}, "RX;", "", {"t"}, "0\n"},
      {{"S", "0", "VFOA"}, "sp0;", "", {"s"}, "0\nVFOB\n"},
      {{"J", "120"}, "ai0;ru;ru;ru;ru;ru;ru;ru;ru;ru;ru;ru;ru;ai1;rt1;", "", {"j"}, "120\n"},
      {{"J", "0"}, "rt0;rc;", "", {"j"}, "0\n"},
      {{"V", "VFOA"}, "fn0;", "", {"v", "m"}, "VFOA\nCW\n2400\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sent);
    const std::size_t from = radio().Received().size();
    EXPECT_EQ(Rigctl(row.set).output, "");
    EXPECT_TRUE(ReceivedAfter(from, row.sent)) << radio().Received().substr(from);
    if (!row.readout.empty()) {
      EXPECT_TRUE(term().WaitForText(row.readout, 5000)) << term().Screen();
    }
    EXPECT_EQ(Rigctl(row.query).output, row.answer);
  }

  // Refusals: a split whose transmit VFO the TS-440S cannot use, and a
  // frequency while a memory channel is in use. Nothing goes out for them.
  RunResult r = Rigctl({"S", "1", "VFOA"});
  EXPECT_NE(r.output.find("Command rejected by the rig"), std::string::npos) << r.output;
  Rigctl({"V", "MEM"});
  ASSERT_TRUE(term().WaitForText(" 1.830.00 CW", 5000)) << term().Screen();
  const std::size_t from = radio().Received().size();
  r = Rigctl({"F", "14074000", "M", "USB", "0"});
  EXPECT_NE(r.output.find("Invalid VFO"), std::string::npos) << r.output;
  EXPECT_EQ(radio().Received().find("FA", from), std::string::npos) << radio().Received().substr(from);
  EXPECT_EQ(radio().Received().find("md", from), std::string::npos) << radio().Received().substr(from);
  EXPECT_EQ(Rigctl({"v"}).output, "MEM\n");
}

TEST_F(VantrelServerSession, RigctldInFrontAndEightRigctlsBeside) {
  StartVantrel();
  const e2e::RigctldFront rigctld = e2e::StartRigctldInFront(rigctld_, port_);
  ASSERT_GT(rigctld.port, 0) << rigctld.process->Output();
  const int front = rigctld.port;
  const std::size_t from = radio().Received().size();
  EXPECT_EQ(Rigctl(front, {"F", "7074000", "f", "v"}).output, "7074000\nVFOA\n");
  EXPECT_TRUE(ReceivedAfter(from, "FA00007074000;")) << radio().Received().substr(from);
  EXPECT_TRUE(term().WaitForText(" 7.074.00 USB", 5000)) << term().Screen();

  // Eight rigctls beside it, each holding its connection between two reads.
  std::vector<std::unique_ptr<BackgroundProcess>> clients;
  for (int i = 0; i < 8; ++i) {
    clients.push_back(std::make_unique<BackgroundProcess>());
    std::vector<std::string> argv = {rigctl_, "-m", "2", "-r", "127.0.0.1:" + std::to_string(port_)};
    for (const std::string& w : WithCurrentVfo({"f", "pause", "1", "f"})) argv.push_back(w);
    clients.back()->Start(argv);
  }
  for (auto& c : clients) {
    EXPECT_EQ(c->WaitExit(20000), 0) << c->Output();
    EXPECT_EQ(c->Output(), "7074000\n7074000\n");
  }
}

// After the last "TX;" from `from` on: "RX;", and then the "ai0;" of the end.
bool UnkeyedBeforeTheEnd(const std::string& received, std::size_t from) {
  const std::size_t keyed = received.rfind("TX;");
  if (keyed == std::string::npos || keyed < from) return false;
  const std::size_t unkeyed = received.find("RX;", keyed);
  return unkeyed != std::string::npos && received.find("ai0;", unkeyed) != std::string::npos;
}

TEST_F(VantrelServerSession, TheTransmitterIsNotLeftKeyedForAClient) {
  struct Way {
    const char* name;
    int signal;  // 0: QUIT (F10)
    int status;
  } ways[] = {{"QUIT", 0, 0}, {"SIGTERM", SIGTERM, 128 + SIGTERM}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    StartVantrel();
    // A rigctl that keys and is gone: the server unkeys for it.
    std::size_t from = radio().Received().size();
    Rigctl({"T", "1"});
    EXPECT_TRUE(ReceivedAfter(from, "TX;")) << radio().Received().substr(from);
    EXPECT_TRUE(ReceivedAfter(radio().Received().find("TX;", from), "RX;")) << radio().Received().substr(from);
    // (No client waits for that unkey: the model follows its report soon.)
    EXPECT_TRUE(WaitUntil([&] { return Rigctl({"t"}).output == "0\n"; }, 5000));

    // A client that keys and stays while the program ends.
    LoopbackClient stays(port_);
    ASSERT_TRUE(stays.Send("T 1\n"));
    EXPECT_EQ(stays.Read(7, 5000), "RPRT 0\n");
    from = radio().Received().size();
    if (way.signal == 0) {
      term().Press(Key::kF10);
    } else {
      ::kill(term().pid(), way.signal);
    }
    ASSERT_TRUE(term().WaitExit(5000)) << term().Screen();
    EXPECT_EQ(term().ExitStatus(), way.status);
    if (way.signal == 0) {
      EXPECT_TRUE(radio().WaitForReceived([&](const std::string& r) { return UnkeyedBeforeTheEnd(r, 0); }, 3000))
          << radio().Received().substr(from);
    } else {
      EXPECT_TRUE(ReceivedAfter(from, "RX;", 3000)) << radio().Received().substr(from);
    }
  }
}

TEST_F(VantrelServerSession, ASetWhileAPullDownIsOpenGoesOutAndThePullDownStays) {
  StartVantrel();
  term().Press(Key::kF1);
  ASSERT_TRUE(term().WaitForText("Source Selection", 5000)) << term().Screen();
  // The whole pull-down, once nothing more comes for a while.
  std::string panel;
  for (int i = 0; i < 50 && term().Screen() != panel; ++i) {
    panel = term().Screen();
    term().Pump(200);
  }
  const std::size_t from = radio().Received().size();
  EXPECT_EQ(Rigctl({"F", "7074000"}).output, "");
  // The transceiver is asked what it made of it, so the read-back is current.
  EXPECT_TRUE(ReceivedAfter(from, "FA00007074000;if;fa;fb;")) << radio().Received().substr(from);
  EXPECT_EQ(Rigctl({"f"}).output, "7074000\n");
  term().Pump(100);
  EXPECT_EQ(term().Screen(), panel);

  // The pull-down closes ("ai1;"), and the screen follows the report.
  term().Send("Q");
  EXPECT_TRUE(term().WaitForText(" 7.074.00 USB", 5000)) << term().Screen();
  EXPECT_FALSE(term().ScreenContains("Source Selection")) << term().Screen();
  EXPECT_EQ(Rigctl({"f"}).output, "7074000\n");
}

// A client's VFO change while MODE is open is the function the operation
// goes back to: a mode for the VFO now in use goes out alone.
TEST_F(VantrelServerSession, AVfoChangeWhileAPullDownIsOpenIsWhereTheOperationReturns) {
  StartVantrel();
  term().Press(Key::kF3);
  ASSERT_TRUE(term().WaitForText("Source Mode", 5000)) << term().Screen();
  term().Send("b");
  ASSERT_TRUE(term().WaitForText("TR B (LUCFAR):", 5000)) << term().Screen();
  std::size_t from = radio().Received().size();
  EXPECT_EQ(Rigctl({"V", "VFOB"}).output, "");
  ASSERT_TRUE(ReceivedAfter(from, "fn1;if;fa;fb;")) << radio().Received().substr(from);
  from = radio().Received().size();
  term().Send("c");
  ASSERT_TRUE(ReceivedAfter(from, "ai1;")) << radio().Received().substr(from);
  EXPECT_EQ(radio().Received().substr(from, radio().Received().find("ai1;", from) + 4 - from), "md3;ai1;");
  EXPECT_EQ(Rigctl({"v"}).output, "VFOB\n");
  EXPECT_TRUE(term().WaitForText("TR  7.050.00 CW  VB", 5000)) << term().Screen();
}

TEST_F(VantrelServerSession, WhileLogRunsTheServerAnswersAndSetsGoOut) {
  // A LOG that has the terminal until a line is typed.
  StartVantrel({"--log-command", "echo LOG is running; read line"});
  term().Press(Key::kF7);
  ASSERT_TRUE(term().WaitForText("LOG is running", 5000)) << term().Screen();
  EXPECT_EQ(Rigctl({"f"}).output, "14195000\n");
  const std::size_t from = radio().Received().size();
  EXPECT_EQ(Rigctl({"F", "7074000"}).output, "");
  EXPECT_TRUE(ReceivedAfter(from, "FA00007074000;")) << radio().Received().substr(from);
  // The report was read into the model, not drawn.
  EXPECT_EQ(Rigctl({"f"}).output, "7074000\n");
  EXPECT_TRUE(term().ScreenContains("LOG is running")) << term().Screen();
  EXPECT_FALSE(term().ScreenContains("7.074.00")) << term().Screen();

  // The line typed goes to LOG, which ends: the usual restart.
  term().Send("done\r");
  ASSERT_TRUE(term().WaitForText("Press any key to continue", 5000)) << term().Screen();
  term().Send(" ");
  EXPECT_TRUE(term().WaitForText(" 7.074.00 USB", 5000)) << term().Screen();
}

TEST_F(VantrelServerSession, ABusyPortEndsTheProgramBeforeTheTerminalWithOneLine) {
  const BusyLoopbackPort busy;
  ASSERT_GT(busy.port(), 0);
  const std::string port = std::to_string(busy.port());
  TempDir dir;
  // No terminal: the port is refused before one is needed.
  const RunResult r = RunProgram(
      {"/usr/bin/env", "-C", dir.path(), BinPath("vantrel"), "--sim", "--listen", "127.0.0.1:" + port}, 10000);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "vantrel: cannot listen on 127.0.0.1 port " + port + ": Address already in use\n");
}

}  // namespace
}  // namespace e2e
