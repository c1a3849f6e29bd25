// The server against Debian's own Hamlib clients: rigctl opening it as rig
// model 2 ("Hamlib NET rigctl"), rigctld in front of it, and raw sockets for
// what no client would send. The stand-in host prints each request it
// carries out ("request F 7074000 -> 0"). Skipped without rigctl/rigctld.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/support/pty_terminal.h"
#include "tests/e2e/support/background_process.h"
#include "tests/e2e/support/loopback_client.h"
#include "tests/e2e/support/rigctl_words.h"
#include "tests/e2e/support/rigctld_front.h"

namespace hamlib_net {
namespace {

using e2e::BackgroundProcess;
using e2e::BinPath;
using e2e::FindOnPath;
using e2e::LoopbackClient;
using e2e::RunProgram;
using e2e::RunResult;

class HamlibClientsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rigctl_ = FindOnPath("rigctl");
    rigctld_ = FindOnPath("rigctld");
    if (rigctl_.empty() || rigctld_.empty()) GTEST_SKIP() << "Hamlib's rigctl/rigctld are not installed";
  }

  // Starts the stand-in host on a port the kernel chooses; returns that port.
  int StartHost(BackgroundProcess& host, std::vector<std::string> extra = {},
                const std::string& address = "127.0.0.1:0") {
    std::vector<std::string> argv = {BinPath("hamlib_net_test_host"), "--listen", address};
    argv.insert(argv.end(), extra.begin(), extra.end());
    host.Start(argv);
    // The host's own line, once its server runs (the line of OpenListener,
    // "hamlib_net_test_host: listening on ...", may come before it).
    const std::string ready = "\nlistening on ";
    EXPECT_TRUE(e2e::WaitUntil([&] { return ("\n" + host.Output()).find(ready) != std::string::npos; }, 5000))
        << host.Output();
    const std::string out = "\n" + host.Output();
    const std::size_t from = out.find(ready);
    const std::size_t at = from == std::string::npos ? from : out.find(" port ", from);
    if (at == std::string::npos) return 0;
    return std::stoi(out.substr(at + 6));
  }

  // vfoMode: the server is ours (in Hamlib's VFO mode), not a rigctld.
  RunResult Rigctl(const std::string& address, const std::vector<std::string>& commands, bool vfoMode = true) {
    std::vector<std::string> argv = {rigctl_, "-m", "2", "-r", address};
    const std::vector<std::string> words = vfoMode ? e2e::WithCurrentVfo(commands) : commands;
    argv.insert(argv.end(), words.begin(), words.end());
    RunResult r = RunProgram(argv, 20000);
    EXPECT_FALSE(r.timedOut) << r.output;
    EXPECT_EQ(r.status, 0) << r.output;
    return r;
  }
  RunResult Rigctl(int port, const std::vector<std::string>& commands, bool vfoMode = true) {
    return Rigctl("127.0.0.1:" + std::to_string(port), commands, vfoMode);
  }

  // The host's "request ..." lines, in order, once `count` of them are there.
  static std::vector<std::string> Requests(BackgroundProcess& host, std::size_t count) {
    std::vector<std::string> lines;
    e2e::WaitUntil(
        [&] {
          lines.clear();
          std::size_t pos = 0;
          const std::string& out = host.Output();
          while ((pos = out.find("request ", pos)) != std::string::npos) {
            const std::size_t end = out.find('\n', pos);
            if (end == std::string::npos) break;
            lines.push_back(out.substr(pos + 8, end - pos - 8));
            pos = end;
          }
          return lines.size() >= count;
        },
        5000);
    return lines;
  }

  std::string rigctl_, rigctld_;
};

TEST_F(HamlibClientsTest, RigctlOpensAndReadsWithoutTouchingTheTransceiver) {
  BackgroundProcess host;
  const int port = StartHost(host);
  ASSERT_GT(port, 0) << host.Output();
  EXPECT_EQ(Rigctl(port, {"f", "m", "v", "t", "s"}).output, "14195000\nUSB\n2400\nVFOA\n0\n0\nVFOA\n");

  // With the memories in use, opening reads them as they are: no switch to
  // VFO A and back, which Hamlib's client does when a VFO is not targetable.
  Rigctl(port, {"V", "MEM"});
  EXPECT_EQ(Requests(host, 1), std::vector<std::string>{"V MEM -> 0"});
  // (Hamlib's client reads the split frequency as the frequency of what it
  // takes for the transmit VFO, not with "i": not asked here.)
  EXPECT_EQ(Rigctl(port, {"f", "m", "v", "V", "VFOA"}).output, "18100000\nCW\n2400\nMEM\n");
  EXPECT_EQ(Requests(host, 2), (std::vector<std::string>{"V MEM -> 0", "V VFOA -> 0"}));
}

TEST_F(HamlibClientsTest, RigctlSetsGoThroughTheHost) {
  BackgroundProcess host;
  const int port = StartHost(host);
  ASSERT_GT(port, 0) << host.Output();
  Rigctl(port, {"F", "7074000", "M", "LSB", "0", "V", "VFOB", "F", "7100000", "S", "1", "VFOA",
                "T", "1", "T", "0"});
  EXPECT_EQ(Requests(host, 7),
            (std::vector<std::string>{"F 7074000 -> 0", "M LSB -> 0", "V VFOB -> 0",
                                      "F 7100000 -> 0", "S 1 VFOA -> 0", "T 1 -> 0", "T 0 -> 0"}));
  EXPECT_EQ(Rigctl(port, {"f", "m", "v", "s", "i", "t"}).output,
            "7100000\nLSB\n2400\nVFOB\n1\nVFOA\n7074000\n0\n");

  // A set the host refuses reaches rigctl as Hamlib's error.
  RunResult r = Rigctl(port, {"V", "MEM", "F", "14074000"});
  EXPECT_NE(r.output.find("Command rejected by the rig"), std::string::npos) << r.output;
}

TEST_F(HamlibClientsTest, EachTransceiverOpensWithItsOwnCapabilities) {
  struct Row {
    const char* model;
    const char* cwPassband;
    const char* maxOffset;
  } rows[] = {{"ts440", "2400", "1.270kHz"}, {"ts940", "500", "9.990kHz"}};
  for (const Row& row : rows) {
    BackgroundProcess host;
    const int port = StartHost(host, {"--model", row.model});
    ASSERT_GT(port, 0) << host.Output();
    // (A second run: rigctl answers "m" after "M" from its own cache.)
    Rigctl(port, {"M", "CW", "0"});
    EXPECT_EQ(Rigctl(port, {"m"}).output, std::string("CW\n") + row.cwPassband + "\n");
    // rigctl's view of the rig, as it took it from "\dump_state".
    const std::string caps = Rigctl(port, {"1"}).output;
    EXPECT_NE(caps.find(std::string("Max RIT: -") + row.maxOffset), std::string::npos) << caps;
    EXPECT_NE(caps.find("Mode list: AM CW USB LSB RTTY FM \n"), std::string::npos) << caps;
    EXPECT_NE(caps.find("VFO list: VFOA VFOB MEM \n"), std::string::npos) << caps;
  }
}

TEST_F(HamlibClientsTest, RigctldInFrontAnswersASecondRigctl) {
  BackgroundProcess host;
  const int port = StartHost(host);
  ASSERT_GT(port, 0) << host.Output();
  const e2e::RigctldFront rigctld = e2e::StartRigctldInFront(rigctld_, port);
  ASSERT_GT(rigctld.port, 0) << rigctld.process->Output();
  const int front = rigctld.port;
  RunResult r = Rigctl(front, {"F", "7074000", "f", "v", "T", "1", "T", "0"}, false);
  EXPECT_EQ(r.output, "7074000\nVFOA\n");
  EXPECT_EQ(Requests(host, 3),
            (std::vector<std::string>{"F 7074000 -> 0", "T 1 -> 0", "T 0 -> 0"}));
}

TEST_F(HamlibClientsTest, AClientThatKeyedIsUnkeyedWhenItGoesOrTheHostExits) {
  BackgroundProcess host;
  const int port = StartHost(host);
  ASSERT_GT(port, 0) << host.Output();
  Rigctl(port, {"T", "1"});  // and gone, without "T 0"
  EXPECT_EQ(Requests(host, 2), (std::vector<std::string>{"T 1 -> 0", "T 0 -> 0"}));

  LoopbackClient stays(port);
  ASSERT_TRUE(stays.Send("T 1\n"));
  EXPECT_EQ(stays.Read(7, 5000), "RPRT 0\n");
  EXPECT_EQ(host.Stop(), 0);
  EXPECT_NE(host.Output().find("keyed at exit\n"), std::string::npos) << host.Output();
}

TEST_F(HamlibClientsTest, EightRigctlsAtOnce) {
  BackgroundProcess host;
  const int port = StartHost(host);
  ASSERT_GT(port, 0) << host.Output();
  std::vector<std::unique_ptr<BackgroundProcess>> clients;
  for (int i = 0; i < 8; ++i) {
    clients.push_back(std::make_unique<BackgroundProcess>());
    // Each holds its connection for a second between two reads.
    std::vector<std::string> argv = {rigctl_, "-m", "2", "-r", "127.0.0.1:" + std::to_string(port)};
    for (const std::string& w : e2e::WithCurrentVfo({"f", "pause", "1", "f"})) argv.push_back(w);
    clients.back()->Start(argv);
  }
  for (auto& c : clients) {
    EXPECT_EQ(c->WaitExit(20000), 0) << c->Output();
    EXPECT_EQ(c->Output(), "14195000\n14195000\n");
  }
}

TEST_F(HamlibClientsTest, BadInputGetsErrorsAndAStalledClientIsCutOff) {
  BackgroundProcess host;
  const int port = StartHost(host);
  ASSERT_GT(port, 0) << host.Output();
  LoopbackClient client(port);
  ASSERT_TRUE(client.Send(std::string(3000, 'x') + "\n" + "\x01\xfe\xff garbage\n" + "f\n"));
  EXPECT_EQ(client.Read(26, 5000), "RPRT -8\nRPRT -11\n14195000\n");

  LoopbackClient stalled(port, 4096);
  std::string lines;
  for (int i = 0; i < 400; ++i) lines += "\\dump_state\n";
  for (int round = 0; round < 20; ++round) {
    if (!stalled.Send(lines)) break;  // cut off already
    // The other client is served all the while.
    ASSERT_TRUE(client.Send("f\n"));
    ASSERT_EQ(client.Read(9, 2000), "14195000\n") << "round " << round;
  }
  bool ended = false;
  while (!ended && !stalled.Read(1 << 30, 5000, &ended).empty()) {
  }
  EXPECT_TRUE(ended);
}

TEST_F(HamlibClientsTest, ABusyPortEndsTheProgramWithOneLine) {
  BackgroundProcess first;
  const int port = StartHost(first);
  ASSERT_GT(port, 0) << first.Output();
  RunResult r = RunProgram(
      {BinPath("hamlib_net_test_host"), "--listen", "127.0.0.1:" + std::to_string(port)}, 10000);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, "hamlib_net_test_host: cannot listen on 127.0.0.1 port " +
                          std::to_string(port) + ": Address already in use\n");
}

TEST_F(HamlibClientsTest, IPv6Loopback) {
  BackgroundProcess host;
  const int port = StartHost(host, {}, "[::1]:0");
  if (port == 0) GTEST_SKIP() << "no IPv6 loopback here: " << host.Output();
  EXPECT_EQ(Rigctl("[::1]:" + std::to_string(port), {"f"}).output, "14195000\n");
}

}  // namespace
}  // namespace hamlib_net
