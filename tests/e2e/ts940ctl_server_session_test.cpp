// ts940ctl's network server in a real terminal against radiosim, driven by
// Debian's Hamlib clients: rigctl -m 2 ("Hamlib NET rigctl") for queries and
// sets, rigctld in front of it, raw connections for what a client that goes
// away does. Skipped without rigctl/rigctld.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/support/background_process.h"
#include "tests/e2e/support/loopback_client.h"
#include "tests/e2e/support/rigctl_words.h"
#include "tests/e2e/support/rigctld_front.h"
#include "tests/e2e/support/pty_terminal.h"

namespace e2e {
namespace {

const std::string kPoll = "LK;HD;MS;IF;\r";

// The frequency read-out, row 5 columns 27-36.
std::string Readout(PtyTerminal& term) {
  std::string row = term.Row(5);
  std::size_t at = row.find("Frequency");
  return at == std::string::npos ? "" : row.substr(at + 10, 10);
}

// The RIT/XIT offset, row 5 columns 45-50.
std::string Offset(PtyTerminal& term) {
  std::string row = term.Row(5);
  std::size_t at = row.find("kHz");
  return at == std::string::npos ? "" : row.substr(at + 4, 6);
}

// The memory bank and channel on the source line (row 4 columns 37 and 42).
std::string BankAndChannel(PtyTerminal& term) {
  std::string row = term.Row(4);
  std::size_t at = row.find("VFO-");
  return at == std::string::npos ? "" : row.substr(at + 11, 1) + row.substr(at + 16, 1);
}

// What the transceiver received apart from the polls.
std::string WithoutPolls(std::string wire) {
  for (std::size_t at; (at = wire.find(kPoll)) != std::string::npos;) wire.erase(at, kPoll.size());
  return wire;
}

// Lines of radiosim's log that carry a command other than the poll while a
// poll's reply was still owed: received after the poll command and before
// the next thing sent.
std::vector<std::string> SetsInsidePolls(const std::string& log) {
  std::vector<std::string> found;
  std::istringstream lines(log);
  bool replyOwed = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" send ") != std::string::npos) {
      replyOwed = false;
      continue;
    }
    const std::size_t at = line.find(" recv ");
    if (at == std::string::npos) continue;
    std::string bytes = line.substr(at + 6);
    // Lines in the chunk, as logged ("\r" escaped).
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\\r", start)) != std::string::npos; start = end + 2) {
      const std::string command = bytes.substr(start, end - start);
      if (command == "LK;HD;MS;IF;") {
        replyOwed = true;
      } else if (replyOwed) {
        found.push_back(line);
      }
    }
  }
  return found;
}

class Ts940ctlServerSession : public ::testing::Test {
 protected:
  void SetUp() override {
    rigctl_ = FindOnPath("rigctl");
    rigctld_ = FindOnPath("rigctld");
    if (rigctl_.empty() || rigctld_.empty()) GTEST_SKIP() << "Hamlib's rigctl/rigctld are not installed";
    // Another port when some other program takes the one chosen first.
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = e2e::FreeLoopbackPort();
      session_ = std::make_unique<ProgramSession>();
      ASSERT_TRUE(session_->Start({BinPath("ts940ctl"), "--listen", "127.0.0.1:" + std::to_string(port_)},
                                  "ts940", {"--pace"}))
          << session_->error();
      term().WaitFor([&] { return term().ScreenContains("Hit any key") || !term().Running(); }, 5000);
      if (term().Running()) break;
    }
    ASSERT_TRUE(term().WaitForText("Hit any key to continue.", 5000)) << term().Output();
    term().Send(" ");
    ASSERT_TRUE(term().WaitFor([&] { return Readout(term()) == " 14.195.00"; }, 5000)) << term().Screen();
    // The server answers once a poll reply has come in.
    ASSERT_TRUE(WaitUntil([&] { return Query("f\n") == "14195000\n"; }, 5000));
  }
  void TearDown() override {
    if (!session_ || !term().Running()) return;
    term().Send("Q");
    EXPECT_TRUE(term().WaitExit(5000)) << term().Screen();
  }

  PtyTerminal& term() { return session_->terminal(); }
  RadioSim& radio() { return session_->radio(); }
  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

  RunResult Rigctl(const std::string& address, const std::vector<std::string>& commands) {
    std::vector<std::string> argv = {rigctl_, "-m", "2", "-r", address};
    // Ours is in Hamlib's VFO mode, a rigctld in front is not.
    const std::vector<std::string> words = address == this->address() ? WithCurrentVfo(commands) : commands;
    argv.insert(argv.end(), words.begin(), words.end());
    RunResult r = RunProgram(argv, 20000);
    EXPECT_FALSE(r.timedOut) << r.output;
    return r;
  }
  RunResult Rigctl(const std::vector<std::string>& commands) { return Rigctl(address(), commands); }

  // One line to the server on a connection of its own, and its answer.
  std::string Query(const std::string& line, std::size_t expected = 1000) {
    LoopbackClient client(port_);
    if (!client.connected() || !client.Send(line)) return "";
    return client.Read(expected, 1000);
  }

  // Waits until the transceiver has received `bytes` since `mark` (a count
  // of bytes received), polls aside.
  bool Received(std::size_t mark, const std::string& bytes) {
    return radio().WaitForReceived(
        [&](const std::string& all) { return WithoutPolls(all.substr(mark)).find(bytes) != std::string::npos; },
        5000);
  }

  void CheckOffsetBound(const std::string& letter, const std::string& on);

  std::string rigctl_, rigctld_;
  int port_ = 0;
  std::unique_ptr<ProgramSession> session_;
};

TEST_F(Ts940ctlServerSession, RigctlReadsFromThePollAndSetsThroughTheKeysCommands) {
  // Queries cost the line nothing: only polls go out meanwhile.
  std::size_t mark = radio().Received().size();
  RunResult r = Rigctl({"f", "m", "v", "t", "s", "j", "z"});
  EXPECT_EQ(r.output, "14195000\nUSB\n2400\nVFOA\n0\n0\nVFOA\n0\n0\n");
  EXPECT_EQ(WithoutPolls(radio().Received().substr(mark)), "");

  struct Case {
    std::vector<std::string> set;
    std::string wire;        // what the transceiver receives
    std::string screenText;  // what the screen shows afterwards
    std::vector<std::string> get;
    std::string answer;
  } cases[] = {
      {{"F", "7074000"}, "FA00007074000;\r", "", {"f"}, "7074000\n"},
      {{"M", "LSB", "0"}, "MD1;\r", "LSB", {"m"}, "LSB\n2400\n"},
      {{"M", "CW", "-1"}, "MD3;\r", "CW", {"m"}, "CW\n500\n"},
      {{"V", "VFOB"}, "FN1;\r", " VFO-B      1", {"v", "f"}, "VFOB\n7050000\n"},
      {{"S", "1", "VFOA"}, "SP1;\r", "Split", {"s", "i"}, "1\nVFOA\n7074000\n"},
      {{"S", "0", "VFOA"}, "SP0;\r", "", {"s"}, "0\nVFOB\n"},
      {{"T", "1"}, "TX;\r", "RECEIVE", {"t"}, "1\n"},
      {{"T", "0"}, "RX;\r", "", {"t"}, "0\n"},
      {{"V", "VFOA"}, "FN0;\r", " VFO-A      1", {"v", "f", "m"}, "VFOA\n7074000\nCW\n500\n"},
      // The offset moves by the steps of the cursor keys.
      {{"J", "-30"}, "RD;\rRD;\rRD;\rRT1;\r", "-0.030", {"j", "z"}, "-30\n0\n"},
      {{"J", "0"}, "RT0;\rRC;\r", " 0.000", {"j"}, "0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set[0] + " " + c.set[1]);
    mark = radio().Received().size();
    EXPECT_EQ(Rigctl(c.set).output, "");
    EXPECT_TRUE(Received(mark, c.wire)) << radio().Log();
    if (!c.screenText.empty()) {
      EXPECT_TRUE(term().WaitForText(c.screenText, 5000)) << term().Screen();
    }
    EXPECT_EQ(Rigctl(c.get).output, c.answer);
  }
  // The frequency set first reached the read-out through the poll.
  EXPECT_TRUE(term().WaitFor([&] { return Readout(term()) == "  7.074.00"; }, 5000)) << term().Screen();
  // No set went out between a poll command and its reply.
  EXPECT_EQ(SetsInsidePolls(radio().Log()), std::vector<std::string>{});
}

TEST_F(Ts940ctlServerSession, RigctldInFrontAnswersASecondRigctlAndEightClientsAtOnce) {
  const e2e::RigctldFront rigctld = e2e::StartRigctldInFront(rigctld_, port_);
  ASSERT_GT(rigctld.port, 0) << rigctld.process->Output();
  const int front = rigctld.port;
  const std::size_t mark = radio().Received().size();
  EXPECT_EQ(Rigctl("127.0.0.1:" + std::to_string(front), {"F", "14074000", "f", "v"}).output,
            "14074000\nVFOA\n");
  EXPECT_TRUE(Received(mark, "FA00014074000;\r")) << radio().Log();

  std::vector<std::unique_ptr<LoopbackClient>> clients;
  for (int i = 0; i < 8; ++i) clients.push_back(std::make_unique<LoopbackClient>(port_));
  for (auto& c : clients) ASSERT_TRUE(c->Send("f\n"));
  for (auto& c : clients) EXPECT_EQ(c->Read(9, 5000), "14074000\n");
}

TEST_F(Ts940ctlServerSession, RefusalsAndTheUnkeyOfAKeyerThatLeaves) {
  // With the frequency lock on, a frequency is refused and nothing is sent.
  term().Send("L");
  ASSERT_TRUE(Received(0, "LK1;\r")) << radio().Log();
  std::size_t mark = radio().Received().size();
  EXPECT_EQ(Query("F 7000000\n", 8), "RPRT -9\n");
  EXPECT_EQ(Query("+\\set_freq 7000000\n"), "set_freq: 7000000\nRPRT -9\n");
  term().Send("l");
  ASSERT_TRUE(Received(mark, "LK0;\r")) << radio().Log();
  EXPECT_EQ(WithoutPolls(radio().Received().substr(mark)), "LK0;\r");

  // In memory operation a frequency or mode is refused too; V VFOA leaves it.
  EXPECT_EQ(Query("V MEM\nF 7000000\nM USB 0\nV VFOA\n", 28), "RPRT 0\nRPRT -9\nRPRT -9\nRPRT 0\n");

  // rigctl keys and goes: the server unkeys.
  mark = radio().Received().size();
  Rigctl({"T", "1"});
  EXPECT_TRUE(Received(mark, "TX;\rRX;\r")) << radio().Log();
}

// An offset is reached by at most 100 steps of 10 Hz either way; one further
// is refused with nothing sent. letter: the set ("J" RIT, "Z" XIT); on: the
// switch it turns on.
void Ts940ctlServerSession::CheckOffsetBound(const std::string& letter, const std::string& on) {
  std::string ups, downs;
  for (int i = 0; i < 100; ++i) ups += "RU;\r", downs += "RD;\r";
  for (const std::string sign : {"", "-"}) {
    SCOPED_TRACE(letter + " " + sign);
    const std::size_t mark = radio().Received().size();
    EXPECT_EQ(Query(letter + " " + sign + "1010\n", 8), "RPRT -9\n");
    EXPECT_EQ(Query(letter + " " + sign + "1000\n", 7), "RPRT 0\n");
    const std::string wire = (sign.empty() ? ups : downs) + on;
    EXPECT_TRUE(Received(mark, wire)) << radio().Log();
    EXPECT_EQ(WithoutPolls(radio().Received().substr(mark)), wire);
    EXPECT_TRUE(term().WaitFor([&] { return Offset(term()) == (sign.empty() ? " 1.000" : "-1.000"); }, 5000))
        << term().Screen();
    const std::string answer = sign + "1000\n";
    EXPECT_EQ(Query(std::string(1, static_cast<char>(letter[0] - 'A' + 'a')) + "\n", answer.size()), answer);
    // Off and cleared: the next move starts from 0 once a poll has shown it.
    EXPECT_EQ(Query(letter + " 0\n", 7), "RPRT 0\n");
    EXPECT_TRUE(term().WaitFor([&] { return Offset(term()) == " 0.000"; }, 5000)) << term().Screen();
  }
}

TEST_F(Ts940ctlServerSession, RitMovesAreBoundedToAHundredSteps) { CheckOffsetBound("J", "RT1;\r"); }
TEST_F(Ts940ctlServerSession, XitMovesAreBoundedToAHundredSteps) { CheckOffsetBound("Z", "XT1;\r"); }

// The memory channel number is bank and channel (bank 1 channel 0 is 0),
// followed as F5 and F3 step them up to their last values.
TEST_F(Ts940ctlServerSession, MemoryChannelNumbersFollowTheBankAndChannelSteps) {
  EXPECT_TRUE(WaitUntil([&] { return Query("e\n", 2) == "0\n"; }, 5000));
  const struct {
    Key key;
    int presses;
  } steps[] = {{Key::kF5, 1}, {Key::kF3, 3}, {Key::kF5, 2}, {Key::kF3, 6}};
  int bank = 1, channel = 0;
  for (const auto& s : steps) {
    for (int i = 0; i < s.presses; ++i) {
      (s.key == Key::kF5 ? bank : channel) += 1;
      const std::string number = std::to_string((bank - 1) * 10 + channel) + "\n";
      SCOPED_TRACE(number);
      term().Press(s.key);
      // Published once the step's window has closed and a poll has run: the
      // next press is a step of its own.
      ASSERT_TRUE(WaitUntil([&] { return Query("e\n", number.size()) == number; }, 5000)) << Query("e\n");
      const std::string shown = std::to_string(bank) + std::to_string(channel);
      EXPECT_TRUE(term().WaitFor([&] { return BankAndChannel(term()) == shown; }, 5000)) << term().Screen();
    }
  }
  EXPECT_EQ(Query("e\n", 3), "39\n");
  EXPECT_TRUE(radio().WaitForReceived([](const std::string& wire) { return wire.find("MC409;") != std::string::npos; },
                                      5000));
}

// A query sent with a set in one write is answered after the set, from the
// status it left.
TEST_F(Ts940ctlServerSession, AQueryAfterASetInOneWriteSeesTheSet) {
  EXPECT_EQ(Query("F 7074000\nf\n", 15), "RPRT 0\n7074000\n");
}

// A set that comes while an operation waits for a key is carried out there,
// and the prompt stays as it was.
TEST_F(Ts940ctlServerSession, SetsDuringAPromptLeaveItStanding) {
  term().Send("F");
  ASSERT_TRUE(term().WaitForText("Which VFO (A/B)?", 5000)) << term().Screen();
  const std::string prompt = term().Row(14);
  const std::size_t mark = radio().Received().size();
  EXPECT_EQ(Query("F 7100000\nT 1\nT 0\n", 21), "RPRT 0\nRPRT 0\nRPRT 0\n");
  EXPECT_TRUE(Received(mark, "FA00007100000;\rTX;\rRX;\r")) << radio().Log();
  EXPECT_TRUE(term().WaitFor([&] { return Readout(term()) == "  7.100.00"; }, 5000)) << term().Screen();
  EXPECT_EQ(term().Row(14), prompt);
  EXPECT_FALSE(term().ScreenContains("Selected keys will be locked out")) << term().Screen();
  term().Press(Key::kEsc);
  EXPECT_TRUE(term().WaitFor([&] { return !term().ScreenContains("Which VFO"); }, 5000)) << term().Screen();
}

TEST_F(Ts940ctlServerSession, QuitWhileAClientHasTheTransmitterKeyedUnkeysFirst) {
  LoopbackClient keyer(port_);
  ASSERT_TRUE(keyer.Send("T 1\n"));
  EXPECT_EQ(keyer.Read(7, 5000), "RPRT 0\n");
  term().Send("Q");
  ASSERT_TRUE(term().WaitExit(5000)) << term().Screen();
  EXPECT_EQ(term().ExitStatus(), 0);
  EXPECT_TRUE(radio().WaitForReceived(
      [](const std::string& wire) { return WithoutPolls(wire).ends_with("TX;\rRX;\rLO;\r"); }, 5000))
      << radio().Log();
}

TEST_F(Ts940ctlServerSession, ASignalWhileAClientHasTheTransmitterKeyedUnkeysFirst) {
  LoopbackClient keyer(port_);
  ASSERT_TRUE(keyer.Send("T 1\n"));
  EXPECT_EQ(keyer.Read(7, 5000), "RPRT 0\n");
  ASSERT_EQ(::kill(term().pid(), SIGTERM), 0);
  ASSERT_TRUE(term().WaitExit(5000)) << term().Screen();
  EXPECT_EQ(term().ExitStatus(), 128 + SIGTERM);
  EXPECT_TRUE(radio().WaitForReceived(
      [](const std::string& wire) { return WithoutPolls(wire).ends_with("TX;\rRX;\r"); }, 5000))
      << radio().Log();
}

TEST(Ts940ctlServerStart, ABusyPortEndsTheProgramWithOneLine) {
  const BusyLoopbackPort busy;
  ASSERT_GT(busy.port(), 0);
  const std::string port = std::to_string(busy.port());
  // Before the terminal is taken: no terminal is needed to see it.
  RunResult r = RunProgram({BinPath("ts940ctl"), "--sim", "--listen", "127.0.0.1:" + port}, 5000);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "ts940ctl: cannot listen on 127.0.0.1 port " + port + ": Address already in use\n");
}

TEST(Ts940ctlServerStart, ServesWithTheSimulatorToo) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int port = e2e::FreeLoopbackPort();
    PtyTerminal term;
    term.Start({BinPath("ts940ctl"), "--sim", "--listen", "127.0.0.1:" + std::to_string(port)});
    term.WaitFor([&] { return term.ScreenContains("Hit any key") || !term.Running(); }, 5000);
    if (!term.Running()) continue;  // the port was taken meanwhile
    term.Send(" ");
    EXPECT_TRUE(WaitUntil(
        [&] {
          LoopbackClient client(port);
          return client.connected() && client.Send("f\n") && client.Read(9, 1000) == "14195000\n";
        },
        5000))
        << term.Screen();
    term.Send("Q");
    EXPECT_TRUE(term.WaitExit(5000)) << term.Screen();
    return;
  }
  FAIL() << "no free port";
}

}  // namespace
}  // namespace e2e
