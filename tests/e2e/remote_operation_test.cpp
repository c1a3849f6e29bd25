// Both programs operating radiosim's transceiver through the real ser2net,
// as raw TCP (socket://) and as Telnet with RFC 2217 (rfc2217://): start-up,
// a change on the transceiver reaching the screen, keys reaching the
// transceiver, the line settings the negotiation leaves on the
// pseudo-terminal, and ser2net going away and coming back during the run.
// Skipped when ser2net is not installed (scripts/test installs it).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>

#include "common/clock.h"
#include "common/net_serial.h"
#include "tests/e2e/support/loopback_client.h"
#include "tests/e2e/support/pty_terminal.h"
#include "tests/e2e/support/ser2net_server.h"

namespace e2e {
namespace {

using Accepter = Ser2netServer::Accepter;

std::size_t FileSize(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  return in ? static_cast<std::size_t>(in.tellg()) : 0;
}

// vantrel's memory file with all 110 entries cleared.
std::string ClearedMemoryFile() {
  std::string bytes;
  for (int i = 0; i < 110; ++i) {
    const int channel = i < 90 ? i : 90 + (i - 90) / 2;
    const char kind = i < 90 ? 'f' : (i - 90) % 2 == 0 ? 'r' : 't';
    bytes += (channel < 10 ? "0" : "") + std::to_string(channel) + kind + "  0.000.00    ";
  }
  return bytes;
}

// vantrel's receive read-out on row 3 ("14.195.00"), "" when none.
std::string VantrelReadout(PtyTerminal& term) {
  static const std::regex frequency("([ 0-9][0-9]\\.[0-9]{3}\\.[0-9]{2}) [A-Z ]{3}");
  std::smatch m;
  const std::string row = term.Row(3);
  return std::regex_search(row, m, frequency) ? m[1].str() : "";
}

// The "fa;" answer that carries a display frequency.
std::string VfoAAnswerOf(std::string display) {
  if (display[0] == ' ') display[0] = '0';
  return "FA000" + display.substr(0, 2) + display.substr(3, 3) + display.substr(7, 2) + "0;";
}

// ts940ctl's frequency read-out, row 5 after its label.
std::string Ts940Readout(PtyTerminal& term) {
  const std::string row = term.Row(5);
  const std::size_t at = row.find("Frequency");
  return at == std::string::npos ? "" : row.substr(at + 10, 10);
}

// A menu key pressed while a status update reads the transceiver is typed
// as its label, so it may take more than one press.
bool OpenMenu(PtyTerminal& term, Key key, const std::string& title) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    term.Press(key);
    if (term.WaitForText(title, 1500)) return true;
  }
  return false;
}

// The line settings of a serial device as its own side sees them.
termios LineOf(const std::string& device) {
  termios t{};
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  EXPECT_GE(fd, 0) << device;
  if (fd >= 0) {
    EXPECT_EQ(::tcgetattr(fd, &t), 0);
    ::close(fd);
  }
  return t;
}

// What the RFC 2217 negotiation is to leave on the device: 4800 baud, the
// stop bits asked for, RTS/CTS flow control only when asked for, no XON/XOFF.
// (A pseudo-terminal always reads 8 data bits and no parity: its driver
// forces them.)
void ExpectNegotiatedLine(const termios& t, int stopBits, bool ctsFlow = false) {
  EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B4800));
  EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B4800));
  EXPECT_EQ((t.c_cflag & CSTOPB) != 0, stopBits == 2);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(t.c_cflag & PARENB, 0u);
  EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, ctsFlow);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF), 0u);
}

std::string AccepterName(const ::testing::TestParamInfo<Accepter>& info) {
  return info.param == Accepter::kRfc2217 ? "Rfc2217" : "RawTcp";
}

// radiosim, ser2net serving its pseudo-terminal, and a program in a
// terminal reaching it through --device socket://... or rfc2217://....
// Members end in reverse order: the program, ser2net, radiosim.
class RemoteOperation : public ::testing::TestWithParam<Accepter> {
 protected:
  void SetUp() override {
    if (Ser2netServer::Program().empty()) GTEST_SKIP() << "ser2net is not installed";
  }
  bool Rfc2217() const { return GetParam() == Accepter::kRfc2217; }

  // `line` is what the program needs; with RFC 2217 ser2net starts the
  // device at 9600 baud, 1 stop bit instead, so that what the program
  // negotiated shows on the pseudo-terminal.
  void Start(const std::string& program, const std::string& model, const std::vector<std::string>& simArgs,
             const std::string& line, std::vector<std::string> programArgs = {}) {
    ASSERT_TRUE(radio.Start(model, simArgs)) << radio.error();
    server = std::make_unique<Ser2netServer>(radio.device(), GetParam(), Rfc2217() ? "9600n81" : line,
                                             serverDir.path());
    ASSERT_TRUE(server->Start()) << server->error();
    std::vector<std::string> argv = {BinPath(program), "--device", server->Url()};
    argv.insert(argv.end(), programArgs.begin(), programArgs.end());
    term.Start(argv, {}, workDir.path());
  }
  std::string Diagnosis() { return term.Screen() + "\nser2net:\n" + (server ? server->Log() : "") + "\nradiosim:\n" + radio.Log(); }

  // vantrel from a stored configuration (port 1, DEFAULT.MRY) to its main screen.
  void StartVantrelToMainScreen(const std::vector<std::string>& simArgs) {
    WriteBytes(workDir.File("vantrel.def"), "DEFAULT.MRY 1");
    WriteBytes(workDir.File("DEFAULT.MRY"), ClearedMemoryFile());
    Start("vantrel", "ts440", simArgs, "4800n81");
    if (HasFatalFailure()) return;
    ASSERT_TRUE(term.WaitForText("Press any key to continue . . .", 8000)) << Diagnosis();
    term.Send(" ");
    ASSERT_TRUE(term.WaitFor([&] { return !VantrelReadout(term).empty(); }, 8000)) << Diagnosis();
    ASSERT_TRUE(term.WaitForText("1SELECT", 3000)) << Diagnosis();
  }

  // ts940ctl past its opening screen to the first read-out.
  void StartTs940ctlToMainScreen(const std::vector<std::string>& simArgs) {
    // ser2net reports CTS and DSR off for a pseudo-terminal, which has none.
    Start("ts940ctl", "ts940", simArgs, "4800n82",
          Rfc2217() ? std::vector<std::string>{"--no-handshake"} : std::vector<std::string>{});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(term.WaitForText("Hit any key to continue.", 8000)) << Diagnosis();
    term.Send(" ");
    ASSERT_TRUE(term.WaitFor([&] { return Ts940Readout(term) == " 14.195.00"; }, 8000)) << Diagnosis();
  }

  TempDir workDir, serverDir;
  RadioSim radio;
  std::unique_ptr<Ser2netServer> server;
  PtyTerminal term;
};

TEST_P(RemoteOperation, VantrelStartsAndFollowsTheFrontPanel) {
  StartVantrelToMainScreen({"--demo"});
  if (HasFatalFailure()) return;
  // The start-up exchange went through ser2net.
  for (const char* command : {"recv ai0;\\r", "if;", "fn1;", "ai1;"}) {
    EXPECT_TRUE(radio.WaitForLog(command, 2000)) << command << "\n" << radio.Log();
  }
  if (Rfc2217()) ExpectNegotiatedLine(LineOf(radio.device()), 1);

  // The demo knob turns VFO A away from 14.195; the transceiver reports it
  // by itself and the read-out shows what it answered.
  ASSERT_TRUE(term.WaitFor(
      [&] {
        const std::string now = VantrelReadout(term);
        return !now.empty() && now != "14.195.00" && radio.Log().find(VfoAAnswerOf(now)) != std::string::npos;
      },
      20000))
      << Diagnosis();
}

TEST_P(RemoteOperation, VantrelFirstStartKeysAndASer2netRestart) {
  Start("vantrel", "ts440", {}, "4800n81");
  if (HasFatalFailure()) return;
  // First start: all memory channels read over the network.
  ASSERT_TRUE(term.WaitForText("Press any key to continue . . .", 15000)) << Diagnosis();
  EXPECT_TRUE(radio.WaitForLog("recv mr1099;", 1000)) << radio.Log();
  EXPECT_EQ(FileSize(workDir.File("DEFAULT.MRY")), 1870u);
  term.Send(" ");
  ASSERT_TRUE(term.WaitFor([&] { return VantrelReadout(term) == "14.195.00"; }, 8000)) << Diagnosis();

  ASSERT_TRUE(OpenMenu(term, Key::kF2, "Source Frequency")) << Diagnosis();
  term.Send("a");
  ASSERT_TRUE(term.WaitForText("TR A:", 3000)) << Diagnosis();
  term.Send("14.2");
  term.Press(Key::kEnter);
  EXPECT_TRUE(radio.WaitForLog("FA00014200000;", 3000)) << radio.Log();
  EXPECT_TRUE(term.WaitFor([&] { return VantrelReadout(term) == "14.200.00"; }, 5000)) << Diagnosis();

  // ser2net goes away: the I/O Error box names the server that closed.
  server->Stop();
  ASSERT_TRUE(term.WaitForText("I/O Error", 8000)) << Diagnosis();
  EXPECT_TRUE(term.WaitForText("Connection closed by", 3000)) << Diagnosis();
  EXPECT_TRUE(term.ScreenContains("127.0.0.1:" + std::to_string(server->port()))) << Diagnosis();
  // Back on the same port: the key restarts the program, which reconnects.
  ASSERT_TRUE(server->Start()) << server->error();
  const std::size_t logBefore = radio.Log().size();
  term.Send(" ");
  ASSERT_TRUE(term.WaitForText("Press any key to continue . . .", 8000)) << Diagnosis();
  term.Send(" ");
  ASSERT_TRUE(term.WaitFor([&] { return VantrelReadout(term) == "14.200.00"; }, 8000)) << Diagnosis();
  ASSERT_TRUE(OpenMenu(term, Key::kF2, "Source Frequency")) << Diagnosis();
  term.Send("a");
  ASSERT_TRUE(term.WaitForText("TR A:", 3000)) << Diagnosis();
  term.Send("7.05");
  term.Press(Key::kEnter);
  EXPECT_TRUE(WaitUntil([&] { return radio.Log().find("FA00007050000;", logBefore) != std::string::npos; }, 3000))
      << radio.Log();
  EXPECT_TRUE(term.WaitFor([&] { return VantrelReadout(term) == " 7.050.00"; }, 5000)) << Diagnosis();

  term.Press(Key::kF10);
  EXPECT_TRUE(term.WaitExit(5000)) << Diagnosis();
  EXPECT_EQ(term.ExitStatus(), 0);
}

// ser2net's kickolduser hands the port to a client that comes after
// vantrel: the box names the server that closed vantrel's connection.
TEST_P(RemoteOperation, VantrelNamesTheServerThatHandedThePortToAnotherClient) {
  StartVantrelToMainScreen({});
  if (HasFatalFailure()) return;
  LoopbackClient other(server->port());
  ASSERT_TRUE(other.connected());
  ASSERT_TRUE(term.WaitForText("I/O Error", 8000)) << Diagnosis();
  EXPECT_TRUE(term.WaitForText("Connection closed by", 3000)) << Diagnosis();
  term.Press(Key::kEsc);
  ASSERT_TRUE(term.WaitExit(5000)) << Diagnosis();
  EXPECT_TRUE(term.ScreenContains("vantrel: connection closed by 127.0.0.1:" + std::to_string(server->port())))
      << Diagnosis();
}

TEST_P(RemoteOperation, Ts940ctlStartsAndFollowsTheFrontPanel) {
  StartTs940ctlToMainScreen({"--demo"});
  if (HasFatalFailure()) return;
  for (const char* command : {"recv LK;HD;MS;IF;\\r"}) {
    EXPECT_TRUE(radio.WaitForLog(command, 2000)) << command << "\n" << radio.Log();
  }
  if (Rfc2217()) ExpectNegotiatedLine(LineOf(radio.device()), 2);
  // The demo knob turns VFO A; the polls bring it in.
  ASSERT_TRUE(term.WaitFor([&] { return Ts940Readout(term) != " 14.195.00"; }, 20000)) << Diagnosis();
  EXPECT_TRUE(term.ScreenContains("V-A")) << Diagnosis();
}

TEST_P(RemoteOperation, Ts940ctlKeysAndASer2netRestart) {
  StartTs940ctlToMainScreen({});
  if (HasFatalFailure()) return;
  term.WaitFor([] { return false; }, 600);  // the status decode of the next poll
  term.Send("F");
  ASSERT_TRUE(term.WaitForText("Which VFO (A/B)?", 3000)) << Diagnosis();
  term.Send("A");
  ASSERT_TRUE(term.WaitForText("Freq. in Mhz.?", 3000)) << Diagnosis();
  term.Send("14.2");
  term.Press(Key::kEnter);
  ASSERT_TRUE(term.WaitForText("Which(1-6)?", 3000)) << Diagnosis();
  term.Send("3");
  EXPECT_TRUE(radio.WaitForLog("FA00014200000;MD3;\\r", 3000)) << radio.Log();
  EXPECT_TRUE(term.WaitFor([&] { return Ts940Readout(term) == " 14.200.00"; }, 3000)) << Diagnosis();

  // ser2net goes away: the device-fault screen.
  server->Stop();
  ASSERT_TRUE(term.WaitForText("An error #25 (DEVICE FAULT) has occurred.", 8000)) << Diagnosis();
  ASSERT_TRUE(term.WaitForText("HIT ANY KEY TO RESUME", 3000)) << Diagnosis();
  // Back on the same port: a key resumes and reconnects.
  ASSERT_TRUE(server->Start()) << server->error();
  const std::size_t logBefore = radio.Log().size();
  term.Send(" ");
  // The main screen drawn anew, and polls again (the keys work from then on).
  ASSERT_TRUE(term.WaitFor([&] { return !term.ScreenContains("HIT ANY KEY TO RESUME"); }, 3000)) << Diagnosis();
  ASSERT_TRUE(WaitUntil([&] { return radio.Log().find("LK;HD;MS;IF;", logBefore) != std::string::npos; }, 8000))
      << Diagnosis();
  ASSERT_TRUE(term.WaitFor([&] { return Ts940Readout(term) == " 14.200.00"; }, 3000)) << Diagnosis();
  term.Press(Key::kRight);
  EXPECT_TRUE(WaitUntil([&] { return radio.Log().find("FA00014200010;\\r", logBefore) != std::string::npos; }, 3000))
      << radio.Log();
  EXPECT_TRUE(term.WaitFor([&] { return Ts940Readout(term) == " 14.200.01"; }, 3000)) << Diagnosis();

  const std::size_t beforeQuit = radio.Log().size();
  term.Send("Q");
  EXPECT_TRUE(term.WaitExit(5000)) << Diagnosis();
  EXPECT_EQ(term.ExitStatus(), 0);
  EXPECT_TRUE(WaitUntil([&] { return radio.Log().find("LO;\\r", beforeQuit) != std::string::npos; }, 2000))
      << radio.Log();
}

// The port itself through ser2net, on a pseudo-terminal of the test's own:
// a 0xFF byte each way (the transceivers never send one) and, after RFC 2217,
// the line that ser2net set and what it answered.
TEST_P(RemoteOperation, EveryByteArrivesAsSentAndTheLineIsSet) {
  int master = -1, slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  const std::string device = ::ttyname(slave);
  struct Closer {
    int a, b;
    ~Closer() { ::close(a); ::close(b); }
  } closer{master, slave};

  Ser2netServer ser2net(device, GetParam(), "9600n81", serverDir.path());
  ASSERT_TRUE(ser2net.Start()) << ser2net.error();
  std::string error;
  common::SystemClock clock;
  common::NetSerialPort port(clock, *common::ParseDeviceAddress(ser2net.Url(), error));
  clock.AddWakeSource(&port);
  auto waitFor = [&](const std::function<bool()>& cond) {
    const std::int64_t end = clock.NowMs() + 3000;
    while (!cond() && clock.NowMs() < end) clock.WaitUntil(end);
    return cond();
  };
  auto readMaster = [&](std::size_t count) {
    std::string got;
    WaitUntil([&] {
      char buf[64];
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
      return got.size() >= count;
    }, 3000);
    return got;
  };

  struct Line {
    int stopBits;
    bool ctsFlow;
  };
  for (const Line line : {Line{2, false}, Line{1, false}, Line{2, true}}) {
    const int stopBits = line.stopBits;
    SCOPED_TRACE(std::to_string(stopBits) + " stop bits" + (line.ctsFlow ? ", CTS flow control" : ""));
    port.Open(common::SerialSettings{"", 4800, stopBits, line.ctsFlow});
    port.Write("\xff;\r");
    EXPECT_EQ(readMaster(3), "\xff;\r");
    ASSERT_EQ(::write(master, "I\xff;", 3), 3);
    EXPECT_TRUE(waitFor([&] { return port.Waiting() >= 3; }));
    EXPECT_EQ(port.Read(10), "I\xff;");
    if (Rfc2217()) {
      ::tcgetattr(master, &raw);
      ExpectNegotiatedLine(raw, stopBits, line.ctsFlow);
      // ser2net 4.3 answers speed, character and flow control, not DTR and
      // RTS, and reports the modem lines of a pseudo-terminal as off.
      const auto* answers = port.ServerAnswers();
      ASSERT_NE(answers, nullptr);
      EXPECT_EQ(answers->baud, 4800u);
      EXPECT_EQ(answers->dataSize, 8);
      EXPECT_EQ(answers->parity, 1);
      EXPECT_EQ(answers->stopSize, stopBits);
      EXPECT_EQ(answers->control, (std::vector<std::uint8_t>{line.ctsFlow ? std::uint8_t{3} : std::uint8_t{1}, 14}));
      EXPECT_FALSE(port.Cts() || port.Dsr());
    } else {
      EXPECT_EQ(port.ServerAnswers(), nullptr);
      EXPECT_TRUE(port.Cts() && port.Dsr());
    }
    port.Close();
  }
  clock.RemoveWakeSource(&port);
}

INSTANTIATE_TEST_SUITE_P(Ser2net, RemoteOperation, ::testing::Values(Accepter::kRawTcp, Accepter::kRfc2217),
                         AccepterName);

// With RFC 2217 ts940ctl waits for the CTS and DSR that the server reports:
// ser2net reports them off for a pseudo-terminal, so without --no-handshake
// the device time-out screen shows.
TEST(RemoteHandshake, Ts940ctlTakesCtsAndDsrFromTheServer) {
  if (Ser2netServer::Program().empty()) GTEST_SKIP() << "ser2net is not installed";
  TempDir workDir, serverDir;
  RadioSim radio;
  ASSERT_TRUE(radio.Start("ts940")) << radio.error();
  Ser2netServer server(radio.device(), Accepter::kRfc2217, "4800n82", serverDir.path());
  ASSERT_TRUE(server.Start()) << server.error();
  PtyTerminal term;
  term.Start({BinPath("ts940ctl"), "--device", server.Url()}, {}, workDir.path());
  ASSERT_TRUE(term.WaitForText("Hit any key to continue.", 8000)) << term.Screen();
  term.Send(" ");
  ASSERT_TRUE(term.WaitForText("An error #24 (DIVICE TIMEOUT) has been encountered.", 8000))
      << term.Screen() << server.Log();
  term.Press(Key::kEsc);
  EXPECT_TRUE(term.WaitExit(3000)) << term.Screen();
}

// ser2net and radiosim run in the test's own temporary directories, so that
// nothing they write lands in the directory the tests were started from (or
// in another checkout's); ser2net leaves just its configuration and its log.
TEST(Ser2netServerHarness, Ser2netAndRadiosimRunInTheTestsOwnDirectories) {
  if (Ser2netServer::Program().empty()) GTEST_SKIP() << "ser2net is not installed";
  namespace fs = std::filesystem;
  auto directoryOf = [](pid_t pid) {
    std::error_code ec;
    return fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec);
  };
  TempDir serverDir;
  RadioSim radio;
  ASSERT_TRUE(radio.Start("ts440")) << radio.error();
  EXPECT_EQ(directoryOf(radio.pid()), fs::canonical(fs::path(radio.logPath()).parent_path()));
  Ser2netServer server(radio.device(), Accepter::kRawTcp, "4800n81", serverDir.path());
  ASSERT_TRUE(server.Start()) << server.error();
  EXPECT_EQ(directoryOf(server.pid()), fs::canonical(serverDir.path()));
  server.Stop();
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(serverDir.path())) {
    files.push_back(entry.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"ser2net.log", "ser2net.yaml"}));
}

}  // namespace
}  // namespace e2e
