// vantrel operations in a real terminal against radiosim: FREQ sets VFO A
// on the transceiver and the read-out follows; FILES List pages through the
// memory files of the working directory.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/e2e/support/pty_terminal.h"

namespace e2e {
namespace {

// A memory file of 110 cleared entries.
std::string ClearedMemoryFile() {
  std::string bytes;
  for (int i = 0; i < 110; ++i) {
    int channel = i < 90 ? i : 90 + (i - 90) / 2;
    char kind = i < 90 ? 'f' : (i - 90) % 2 == 0 ? 'r' : 't';
    std::string label = (channel < 10 ? "0" : "") + std::to_string(channel) + kind;
    bytes += label + "  0.000.00    ";
  }
  return bytes;
}

// Starts vantrel on an existing configuration (port 1, DEFAULT.MRY) and
// brings it to the main screen with the first read-out.
void StartToMainScreen(ProgramSession& session) {
  WriteBytes(session.workDir().File("vantrel.def"), "DEFAULT.MRY 1");
  WriteBytes(session.workDir().File("DEFAULT.MRY"), ClearedMemoryFile());
  ASSERT_TRUE(session.Start({BinPath("vantrel")}, "ts440", {"--pace"})) << session.error();
  PtyTerminal& term = session.terminal();
  ASSERT_TRUE(term.WaitForText("Press any key to continue . . .", 10000)) << term.Screen();
  term.Send(" ");
  ASSERT_TRUE(term.WaitForText("14.195.00 USB", 10000)) << term.Screen();
  ASSERT_TRUE(term.WaitForText("1SELECT", 2000)) << term.Screen();
}

// Presses a menu key once and waits for its pull-down: a key that meets a
// status update is served when the update ends.
bool OpenMenu(PtyTerminal& term, Key key, const std::string& title) {
  term.Press(key);
  return term.WaitForText(title, 5000);
}

// The receive read-out: row 3 from column 5 (box characters are three
// bytes each in UTF-8, so it is found after the frame's first character).
bool ReceiveShows(PtyTerminal& term, const std::string& text) {
  return term.Row(3).find("   " + text) != std::string::npos;
}

TEST(VantrelOpsSession, FreqChangesVfoAAndTheReadoutFollows) {
  ProgramSession session;
  StartToMainScreen(session);
  if (HasFatalFailure()) return;
  PtyTerminal& term = session.terminal();
  // The source list (row 2) may be on screen a moment before the read-out.
  ASSERT_TRUE(term.WaitFor([&] { return ReceiveShows(term, "14.195.00"); }, 3000)) << term.Screen();

  ASSERT_TRUE(OpenMenu(term, Key::kF2, "Source Frequency")) << term.Screen();
  term.Send("a");
  ASSERT_TRUE(term.WaitForText("TR A:", 3000)) << term.Screen();
  term.Send("14.2");
  term.Press(Key::kEnter);
  EXPECT_TRUE(session.radio().WaitForLog("FA00014200000;", 3000)) << session.radio().Log();
  EXPECT_TRUE(term.WaitFor([&] { return ReceiveShows(term, "14.200.00"); }, 5000)) << term.Screen();
  EXPECT_TRUE(term.WaitForText("1SELECT", 2000)) << term.Screen();
}

TEST(VantrelOpsSession, FilesListPagesThroughTheMemoryFiles) {
  ProgramSession session;
  for (int i = 1; i <= 10; ++i)
    WriteBytes(session.workDir().File("LOG" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".MRY"), "");
  StartToMainScreen(session);
  if (HasFatalFailure()) return;
  PtyTerminal& term = session.terminal();

  ASSERT_TRUE(OpenMenu(term, Key::kF6, "Memory Files")) << term.Screen();
  term.Send("l");
  ASSERT_TRUE(term.WaitForText("List of Files", 3000)) << term.Screen();
  ASSERT_TRUE(term.WaitForText("Press a key . . .", 3000)) << term.Screen();
  EXPECT_TRUE(term.ScreenContains("DEFAULT")) << term.Screen();
  EXPECT_TRUE(term.ScreenContains("LOG08")) << term.Screen();
  EXPECT_FALSE(term.ScreenContains("LOG09")) << "nine names per page\n" << term.Screen();

  term.Send(" ");
  ASSERT_TRUE(term.WaitForText("End of MRY file list", 3000)) << term.Screen();
  EXPECT_TRUE(term.ScreenContains("LOG10")) << term.Screen();
  // The rest of the page is blanked in the same frame; the terminal may show
  // it a moment later than the first rows.
  EXPECT_TRUE(term.WaitFor([&] { return !term.ScreenContains("LOG08"); }, 3000)) << term.Screen();
  term.Send(" ");
  ASSERT_TRUE(term.WaitFor([&] { return !term.ScreenContains("End of MRY file list"); }, 3000))
      << term.Screen();
  EXPECT_TRUE(term.WaitForText("1SELECT", 3000)) << term.Screen();
  EXPECT_TRUE(WaitUntil([&] { return !std::ifstream(session.workDir().File("VANTREL1.DAT")).good(); }, 2000));
}

}  // namespace
}  // namespace e2e
