// The end-to-end harness itself: terminal size, locale, screen read-back,
// colours, key sequences, and a program wired to radiosim.
#include <gtest/gtest.h>

#include "tests/e2e/support/pty_terminal.h"

namespace e2e {
namespace {

TEST(HarnessTest, ScreenColoursAndKeysThroughThePseudoTerminal) {
  PtyTerminal term;
  // Prints a coloured word, a box-drawing character, the locale, the terminal
  // type and size; then echoes the bytes of 21 keys as hex.
  term.Start({"/bin/sh", "-c",
              "printf '\\033[2J\\033[1;1H\\033[1;31mHELLO\\033[0m \\342\\224\\200 %s %s %s' "
              "\"$LANG\" \"$TERM\" \"$(stty size)\"; stty raw -echo; printf '\\033[2;1HREADY'; "
              "k=$(dd bs=1 count=21 2>/dev/null | od -An -tx1 | tr -d ' \\n'); "
              "printf '\\033[3;1HKEYS %s' \"$k\""});
  ASSERT_TRUE(term.WaitForText("READY", 5000)) << term.Screen();
  EXPECT_EQ(term.Row(1).rfind("HELLO \u2500 C.UTF-8 xterm-256color 25 80 ", 0), 0u) << term.Row(1);
  CellInfo h = term.Cell(1, 1);
  EXPECT_EQ(h.text, "H");
  EXPECT_EQ(h.fg, 1);  // red
  EXPECT_TRUE(h.bold);
  EXPECT_EQ(term.Cell(1, 6).fg, -1);
  EXPECT_EQ(term.Cell(1, 7).text, "\u2500");

  for (Key k : {Key::kF1, Key::kF10, Key::kUp, Key::kCtrlRight, Key::kAltM, Key::kEnter, Key::kEsc})
    term.Press(k);
  ASSERT_TRUE(term.WaitForText("KEYS ", 5000)) << term.Screen();
  EXPECT_EQ(term.Row(3).substr(0, 47),
            "KEYS 1b4f50"       // F1
            "1b5b32317e"        // F10
            "1b5b41"            // Up
            "1b5b313b3543"      // Ctrl-Right
            "1b6d"              // Alt-M
            "0d"                // Enter
            "1b");              // Esc
  ASSERT_TRUE(term.WaitExit(5000));
  EXPECT_EQ(term.ExitStatus(), 0);
}

TEST(HarnessTest, ProgramSessionWiresTheProgramToRadiosim) {
  ProgramSession session;
  ASSERT_TRUE(session.Start({"/bin/sh", "-c",
                             "exec 3<>\"$2\"; printf 'fa;' >&3; "
                             "printf 'ANSWER %s' \"$(dd bs=1 count=14 <&3 2>/dev/null)\"",
                             "sh"},
                            "ts440"))
      << session.error();
  PtyTerminal& term = session.terminal();
  ASSERT_TRUE(term.WaitForText("ANSWER FA00014195000;", 5000)) << term.Screen();
  EXPECT_TRUE(session.radio().WaitForLog("recv fa;", 2000)) << session.radio().Log();
  EXPECT_TRUE(session.radio().WaitForLog("send FA00014195000;", 2000));
  ASSERT_TRUE(term.WaitExit(5000));
  EXPECT_EQ(term.ExitStatus(), 0);
}

// The programs are placeholders until they can draw; they must at least
// start and answer --help.
TEST(HarnessTest, ProgramsAnswerHelp) {
  for (const char* program : {"vantrel", "ts940ctl"}) {
    SCOPED_TRACE(program);
    RunResult r = RunProgram({BinPath(program), "--help"}, 5000);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0) << r.output;
  }
}

}  // namespace
}  // namespace e2e
