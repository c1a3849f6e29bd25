// vantrel in a real terminal against radiosim: the first start in an empty
// directory up to the main screen, the read-out following a frequency change
// made on the transceiver, and QUIT.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "tests/e2e/support/pty_terminal.h"

namespace e2e {
namespace {

// The receive frequency of row 3 ("14.195.00" or " 7.050.00"), "" when none.
std::string ReceiveFrequency(PtyTerminal& term) {
  static const std::regex frequency("([ 0-9][0-9]\\.[0-9]{3}\\.[0-9]{2}) [A-Z ]{3}");
  std::smatch m;
  const std::string row = term.Row(3);
  return std::regex_search(row, m, frequency) ? m[1].str() : "";
}

// The "fa;" answer that carries a display frequency.
std::string VfoAAnswerOf(const std::string& display) {
  std::string d = display;
  if (d[0] == ' ') d[0] = '0';
  return "FA000" + d.substr(0, 2) + d.substr(3, 3) + d.substr(7, 2) + "0;";
}

TEST(VantrelCoreSession, FirstStartFollowsTheTransceiverAndQuits) {
  ProgramSession session;
  ASSERT_TRUE(session.Start({BinPath("vantrel")}, "ts440", {"--demo"})) << session.error();
  PtyTerminal& term = session.terminal();

  // The device is given: no question for the port.
  ASSERT_TRUE(term.WaitForText("THE 440 VANTREL", 5000)) << term.Screen();
  ASSERT_TRUE(term.WaitForText("Press any key to continue . . .", 10000)) << term.Screen();
  EXPECT_FALSE(term.ScreenContains("INSTALLATION")) << term.Screen();
  EXPECT_EQ(ReadBytes(session.workDir().File("vantrel.def")), "DEFAULT.MRY  ");
  EXPECT_EQ(ReadBytes(session.workDir().File("DEFAULT.MRY")).size(), 1870u);
  EXPECT_TRUE(session.radio().WaitForLog("mr1099;", 1000));

  term.Send(" ");
  ASSERT_TRUE(term.WaitForText("14.195.00 USB", 5000)) << term.Screen();
  EXPECT_TRUE(term.ScreenContains("1SELECT")) << term.Screen();
  EXPECT_TRUE(term.ScreenContains("DEFAULT.MRY")) << term.Screen();
  EXPECT_TRUE(term.ScreenContains("00f  1.830.00 CW")) << term.Screen();

  // The demo knob moves VFO A after a few seconds; the read-out follows and
  // shows what the transceiver answered.
  ASSERT_TRUE(term.WaitFor(
      [&] {
        const std::string f = ReceiveFrequency(term);
        return !f.empty() && f != "14.195.00";
      },
      12000))
      << term.Screen();
  ASSERT_TRUE(term.WaitFor(
      [&] { return session.radio().Log().find(VfoAAnswerOf(ReceiveFrequency(term))) != std::string::npos; },
      3000))
      << ReceiveFrequency(term) << "\n" << term.Screen();

  term.Press(Key::kF10);
  ASSERT_TRUE(term.WaitExit(3000)) << term.Screen();
  EXPECT_EQ(term.ExitStatus(), 0);
  EXPECT_TRUE(session.radio().WaitForLog("recv ai0;", 1000)) << session.radio().Log();
}

}  // namespace
}  // namespace e2e
