// The keys that end a program act while it connects to a network device,
// not only once the connection's deadline has passed: a silent RFC 2217 peer
// (a socket that listens and never answers), and the quit key pressed while
// the program waits for its agreement.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/support/loopback_client.h"
#include "tests/e2e/support/pty_terminal.h"

namespace e2e {
namespace {

struct Case {
  const char* name;
  const char* program;
  const char* ready;  // on the screen once the program opens the device
  const char* skip;   // a key that leaves the opening screen first, or ""
  Key quitKey;           // pressed when `quitText` is empty
  const char* quitText;  // typed
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ConnectQuit : public ::testing::TestWithParam<Case> {};

TEST_P(ConnectQuit, TheQuitKeyEndsTheProgramDuringTheConnect) {
  const Case& c = GetParam();
  const BusyLoopbackPort silent;
  ASSERT_GT(silent.port(), 0);
  TempDir dir;
  PtyTerminal term;
  term.Start({BinPath(c.program), "--device", "rfc2217://127.0.0.1:" + std::to_string(silent.port())}, {},
             dir.path());
  if (*c.skip != '\0') {
    ASSERT_TRUE(term.WaitForText("Hit any key", 10000)) << term.Screen();
    term.Send(c.skip);
  }
  ASSERT_TRUE(term.WaitFor([&] { return term.ScreenContains(c.ready) || !term.Running(); }, 10000))
      << term.Screen();
  ASSERT_TRUE(term.Running()) << term.Output();
  if (*c.quitText != '\0') {
    term.Send(c.quitText);
  } else {
    term.Press(c.quitKey);
  }
  ASSERT_TRUE(term.WaitExit(5000)) << term.Screen();
  EXPECT_EQ(term.ExitStatus(), 1);
  // The key ended it, not the deadline of the connection.
  EXPECT_NE(term.Output().find("was abandoned at a key"), std::string::npos) << term.Output();
  EXPECT_EQ(term.Output().find("no RFC 2217 answer"), std::string::npos) << term.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ConnectQuit,
    ::testing::Values(Case{"VantrelF10", "vantrel", "THE 440 VANTREL", "", Key::kF10, ""},
                      Case{"VantrelEscape", "vantrel", "THE 440 VANTREL", "", Key::kF10, "\x1b"},
                      Case{"Ts940ctlQ", "ts940ctl", "F1 - MEMORY", " ", Key::kF10, "Q"},
                      Case{"Ts940ctlEscape", "ts940ctl", "F1 - MEMORY", " ", Key::kF10, "\x1b"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
