// The built programs with a configuration file and a protocol trace: the
// file's options take effect, its faults end the start before the terminal
// is taken, and the trace shows the serial link and the network clients.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/support/loopback_client.h"
#include "tests/e2e/support/pty_terminal.h"

namespace e2e {
namespace {

std::vector<std::string> FileLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool HasLine(const std::vector<std::string>& lines, const std::string& rest) {
  for (const std::string& line : lines) {
    if (line.size() > 24 && line.substr(24) == rest) return true;
  }
  return false;
}

bool HasLineStarting(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& line : lines) {
    if (line.size() > 24 && line.compare(24, start.size(), start) == 0) return true;
  }
  return false;
}

TEST(ConfigTraceSession, Ts940ctlTakesListenAndTraceFromTheFileAndTracesLinkAndClients) {
  ProgramSession session;
  const std::string config = session.workDir().File("config");
  const std::string trace = session.workDir().File("link.trace");
  std::ofstream(config) << "[ts940ctl]\nlisten = 127.0.0.1:0\ntrace = link.trace\n";
  ASSERT_TRUE(session.Start({BinPath("ts940ctl"), "--config", config}, "ts940")) << session.error();
  PtyTerminal& term = session.terminal();
  ASSERT_TRUE(term.WaitForText("Hit any key to continue.", 5000)) << term.Output();
  // The port the kernel chose was said before the terminal was taken.
  const std::regex said(R"(ts940ctl: listening on 127\.0\.0\.1 port (\d+))");
  std::smatch m;
  const std::string output = term.Output();
  ASSERT_TRUE(std::regex_search(output, m, said)) << output;
  const int port = std::stoi(m[1]);
  term.Send(" ");
  std::string answer;
  ASSERT_TRUE(WaitUntil(
      [&] {
        LoopbackClient client(port);
        if (!client.connected() || !client.Send("f\n")) return false;
        answer = client.Read(9, 1000);
        return answer == "14195000\n";
      },
      5000))
      << answer;
  term.Send("Q");
  ASSERT_TRUE(term.WaitExit(5000)) << term.Screen();
  EXPECT_EQ(term.ExitStatus(), 0);

  const std::vector<std::string> lines = FileLines(trace);
  ASSERT_FALSE(lines.empty());
  const std::regex format(
      R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} (ts940ctl|serial|client 127\.0\.0\.1:\d+) \S.*$)");
  for (const std::string& line : lines) EXPECT_TRUE(std::regex_match(line, format)) << line;
  const std::string device = session.radio().device();
  EXPECT_TRUE(HasLineStarting(lines, "serial open " + device + " 4800 baud, 8 data bits, 2 stop bits"))
      << lines[0] << "\n" << lines[1];
  EXPECT_TRUE(HasLine(lines, "serial send LK;HD;MS;IF;\\r"));
  EXPECT_TRUE(HasLineStarting(lines, "serial recv LK0;HD0;MS0;IF000141950"));
  EXPECT_TRUE(HasLine(lines, "serial send LO;\\r"));
  EXPECT_TRUE(HasLine(lines, "serial close"));
  std::string client;
  for (const std::string& line : lines) {
    if (line.ends_with(" answer 14195000\\x0A")) client = line.substr(24, line.find(" answer") - 24);
  }
  ASSERT_FALSE(client.empty());
  EXPECT_TRUE(HasLine(lines, client + " connect"));
  EXPECT_TRUE(HasLine(lines, client + " command f\\x0A"));
  EXPECT_TRUE(HasLineStarting(lines, client + " disconnect: "));
}

// A device from the file counts as one from the command line: a first start
// asks no port question, and "vantrel.def" keeps a blank port digit.
TEST(ConfigTraceSession, VantrelTakesItsDeviceFromTheFileWithoutThePortQuestion) {
  RadioSim radio;
  ASSERT_TRUE(radio.Start("ts440")) << radio.error();
  TempDir dir;
  const std::string config = dir.File("config");
  std::ofstream(config) << "[vantrel]\ndevice = " << radio.device() << "\n";
  PtyTerminal term;
  term.Start({BinPath("vantrel"), "--config", config}, {}, dir.path());
  ASSERT_TRUE(term.WaitForText("Press any key to continue . . .", 10000)) << term.Screen();
  EXPECT_FALSE(term.ScreenContains("INSTALLATION")) << term.Screen();
  EXPECT_TRUE(radio.WaitForLog("mr1099;", 1000));
  term.Send(" ");
  ASSERT_TRUE(term.WaitForText("14.195.00 USB", 5000)) << term.Screen();
  term.Press(Key::kF10);
  ASSERT_TRUE(term.WaitExit(3000)) << term.Screen();
  EXPECT_EQ(term.ExitStatus(), 0);
  std::ifstream def(dir.File("vantrel.def"), std::ios::binary);
  std::stringstream bytes;
  bytes << def.rdbuf();
  EXPECT_EQ(bytes.str(), "DEFAULT.MRY  ");
}

TEST(ConfigTraceSession, AFaultOfTheFileEndsTheStartBeforeTheTerminalIsTaken) {
  TempDir dir;
  const std::string config = dir.File("config");
  for (const char* program : {"vantrel", "ts940ctl"}) {
    std::ofstream(config) << "[" << program << "]\n\ndevcie = /dev/ttyUSB0\n";
    PtyTerminal term;
    term.Start({BinPath(program), "--config", config}, {}, dir.path());
    ASSERT_TRUE(term.WaitExit(5000));
    EXPECT_EQ(term.ExitStatus(), 2);
    // One line, and no escape sequence: the terminal was never set up.
    EXPECT_EQ(term.Output(), std::string(program) + ": " + config + ":3: unknown key 'devcie' in [" +
                                 program + "]\r\n");
  }
}

}  // namespace
}  // namespace e2e
