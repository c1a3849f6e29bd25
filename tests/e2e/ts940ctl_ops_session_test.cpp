// ts940ctl's key operations in a real terminal against radiosim: a typed
// frequency and mode reach the transceiver and come back in the read-out, a
// cursor key steps, "*" switches transmit. Received chunks may join several
// command lines, so the log is searched for the command itself.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/support/pty_terminal.h"

namespace e2e {
namespace {

// The frequency read-out, row 5 columns 27-36.
std::string Readout(PtyTerminal& term) {
  std::string row = term.Row(5);
  std::size_t at = row.find("Frequency");
  return at == std::string::npos ? "" : row.substr(at + 10, 10);
}

class Ts940ctlOpsSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session.Start({BinPath("ts940ctl")}, "ts940", {"--pace"})) << session.error();
    ASSERT_TRUE(term().WaitForText("Hit any key to continue.", 5000)) << term().Screen();
    term().Send(" ");
    ASSERT_TRUE(term().WaitFor([&] { return Readout(term()) == " 14.195.00"; }, 5000))
        << term().Screen();
    // The poll after the one that showed the frequency decodes the status;
    // a switch made before that would be undone by it.
    term().WaitFor([] { return false; }, 600);
  }
  void TearDown() override {
    term().Send("Q");
    EXPECT_TRUE(term().WaitExit(5000)) << term().Screen();
  }
  PtyTerminal& term() { return session.terminal(); }
  ProgramSession session;
};

TEST_F(Ts940ctlOpsSession, TypedFrequencyAndModeReachTheTransceiverAndTheReadout) {
  term().Send("F");
  ASSERT_TRUE(term().WaitForText("Which VFO (A/B)?", 3000)) << term().Screen();
  term().Send("A");
  ASSERT_TRUE(term().WaitForText("Freq. in Mhz.?", 3000)) << term().Screen();
  term().Send("14.2");
  term().Press(Key::kEnter);
  ASSERT_TRUE(term().WaitForText("Which(1-6)?", 3000)) << term().Screen();
  term().Send("3");
  EXPECT_TRUE(session.radio().WaitForLog("FA00014200000;MD3;\\r", 3000)) << session.radio().Log();

  // The polls bring the transceiver's new state into the read-out.
  EXPECT_TRUE(term().WaitFor([&] { return Readout(term()) == " 14.200.00"; }, 3000)) << term().Screen();
  EXPECT_TRUE(term().WaitFor([&] { return term().Row(9).find("CW") != std::string::npos; }, 3000))
      << term().Screen();
  EXPECT_TRUE(term().WaitForText("V-A 14.200.00 CW", 3000)) << term().Screen();

  // One cursor-right step from there.
  term().Press(Key::kRight);
  EXPECT_TRUE(session.radio().WaitForLog("FA00014200010;\\r", 3000)) << session.radio().Log();
  EXPECT_TRUE(term().WaitFor([&] { return Readout(term()) == " 14.200.01"; }, 3000)) << term().Screen();
}

TEST_F(Ts940ctlOpsSession, StarSwitchesTransmitAndBack) {
  term().Send("*");
  EXPECT_TRUE(session.radio().WaitForLog("TX;\\r", 3000)) << session.radio().Log();
  EXPECT_TRUE(term().WaitForText("Selected keys will be locked out at this time!", 3000));
  EXPECT_TRUE(term().WaitFor([&] { return term().Row(23).find("RECEIVE") != std::string::npos; }, 3000));
  term().Send("F");  // refused while transmitting
  term().WaitFor([] { return false; }, 300);  // a separate key stroke, not type-ahead
  term().Send("*");
  EXPECT_TRUE(session.radio().WaitForLog("RX;\\r", 3000)) << session.radio().Log();
  EXPECT_TRUE(term().WaitFor([&] { return term().Row(11).find("RCV") != std::string::npos; }, 3000))
      << term().Screen();
  EXPECT_FALSE(term().ScreenContains("Which VFO"));
}

}  // namespace
}  // namespace e2e
