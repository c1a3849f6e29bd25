// ts940ctl in a real terminal against radiosim: start-up, both VFOs, a
// change on the transceiver reaching the screen, QUIT on the wire.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/support/flood_device.h"
#include "tests/e2e/support/pty_terminal.h"

namespace e2e {
namespace {

// The frequency read-out, row 5 columns 27-36.
std::string Readout(PtyTerminal& term) {
  std::string row = term.Row(5);
  // Box characters are three bytes in UTF-8: find the read-out by its label.
  std::size_t at = row.find("Frequency");
  return at == std::string::npos ? "" : row.substr(at + 10, 10);
}

// QUIT's "LO;" line is the last thing the program wrote.
bool EndsWithQuit(const std::string& wire) {
  return wire.size() >= 4 && wire.compare(wire.size() - 4, 4, "LO;\r") == 0;
}

TEST(Ts940ctlCoreSession, StartsPollsFollowsTheKnobAndQuits) {
  ProgramSession session;
  ASSERT_TRUE(session.Start({BinPath("ts940ctl")}, "ts940", {"--pace", "--demo"}))
      << session.error();
  PtyTerminal& term = session.terminal();
  ASSERT_TRUE(term.WaitForText("Hit any key to continue.", 5000)) << term.Screen();
  EXPECT_TRUE(term.ScreenContains("KENWOOD TS940S CONTROLLER PROGRAM"));
  term.Send(" ");

  ASSERT_TRUE(term.WaitForText("Kenwood TS940S Controller", 5000)) << term.Screen();
  ASSERT_TRUE(term.WaitFor([&] { return Readout(term) == " 14.195.00"; }, 5000)) << term.Screen();
  EXPECT_TRUE(term.ScreenContains("V-B  7.050.00 LS")) << term.Screen();
  EXPECT_TRUE(term.ScreenContains("V-A 14.195.00 US")) << term.Screen();
  EXPECT_TRUE(term.ScreenContains(" VFO-A      1")) << term.Screen();
  EXPECT_TRUE(term.ScreenContains("F9 - M. WRITE"));
  // Light magenta read-out.
  CellInfo digit = term.Cell(5, 28);
  EXPECT_EQ(digit.text, "1");
  EXPECT_TRUE(digit.fg == 13 || (digit.fg == 5 && digit.bold)) << digit.fg;

  // The demo knob moves the frequency of VFO A; the poll brings it in.
  ASSERT_TRUE(term.WaitFor([&] { return Readout(term) != " 14.195.00"; }, 15000))
      << term.Screen();
  EXPECT_NE(session.radio().Received().find("LK;HD;MS;IF;\r"), std::string::npos);

  term.Send("Q");
  ASSERT_TRUE(term.WaitExit(5000)) << term.Screen();
  EXPECT_EQ(term.ExitStatus(), 0);
  // QUIT's "LO;" is the last line on the wire; the simulator may read it in
  // one chunk with the poll before it.
  EXPECT_TRUE(session.radio().WaitForReceived(EndsWithQuit, 5000)) << session.radio().Log();
}

// Random bytes at full pseudo-terminal speed, without a pause: "Q" still
// quits, and its "LO;" is the last thing on the wire.
TEST(Ts940ctlCoreSession, QuitsDuringAFlood) {
  FloodDevice flood;
  PtyTerminal term;
  term.Start({BinPath("ts940ctl"), "--device", flood.device()});
  ASSERT_TRUE(term.WaitForText("Hit any key to continue.", 5000)) << term.Screen();
  term.Send(" ");
  // The keyboard is unlocked once the start-up commands are out: the main
  // loop polls. Meanwhile the program takes the flood.
  ASSERT_TRUE(term.WaitFor(
      [&] { return flood.Received().find("LK;HD;MS;IF;\r") != std::string::npos; }, 10000))
      << flood.Received();
  const std::uint64_t sent = flood.Sent();
  ASSERT_TRUE(term.WaitFor([&] { return flood.Sent() > sent + (1u << 20); }, 10000));
  term.Send("Q");
  ASSERT_TRUE(term.WaitExit(5000)) << term.Screen();
  EXPECT_EQ(term.ExitStatus(), 0);
  EXPECT_TRUE(WaitUntil([&] { return EndsWithQuit(flood.Received()); }, 5000));
}

TEST(Ts940ctlCoreSession, MissingDeviceLeavesTheErrorTextsVisible) {
  PtyTerminal term;
  term.Start({BinPath("ts940ctl"), "--device", "/dev/does-not-exist-ts940"});
  ASSERT_TRUE(term.WaitForText("Hit any key to continue.", 5000)) << term.Screen();
  term.Send(" ");
  ASSERT_TRUE(term.WaitExit(5000)) << term.Screen();
  EXPECT_NE(term.ExitStatus(), 0);
  EXPECT_NE(term.Output().find("An unrecoverable error has been encountered."), std::string::npos);
  EXPECT_TRUE(term.ScreenContains("Please re-run the program.")) << term.Screen();
}

}  // namespace
}  // namespace e2e
