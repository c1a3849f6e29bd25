// The end-to-end harness itself: terminal size, locale, screen read-back,
// colours, key sequences, and a program wired to radiosim.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/support/pty_terminal.h"

namespace e2e {
namespace {

// A process that has ended (a zombie counts: it can open nothing).
bool Gone(pid_t pid) {
  if (kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  stat >> field >> field >> field;  // pid, (comm), state
  return field == "Z" || field == "X";
}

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

// A test process that dies without running destructors (a crash, or the
// time-out kill of ctest) takes the programs it started with it, even one
// that ignores the hang-up of its terminal.
TEST(HarnessTest, ProgramsDieWithTheirTest) {
  // The scratch directories the fake test makes and never removes go into
  // one of this test's, removed with it.
  const TempDir scratch;
  int pids[2];
  ASSERT_EQ(pipe(pids), 0);
  pid_t fakeTest = fork();
  ASSERT_GE(fakeTest, 0);
  if (fakeTest == 0) {
    close(pids[0]);
    setenv("TMPDIR", scratch.path().c_str(), 1);
    auto sim = std::make_unique<RadioSim>();
    auto term = std::make_unique<PtyTerminal>();
    if (!sim->Start("ts440")) _exit(1);
    term->Start({"/bin/sh", "-c", "trap '' HUP; echo READY; exec sleep 60"});
    if (!term->WaitForText("READY", 10000)) _exit(1);
    pid_t both[2] = {term->pid(), sim->pid()};
    if (write(pids[1], both, sizeof both) != static_cast<ssize_t>(sizeof both)) _exit(1);
    _exit(0);  // no destructors
  }
  close(pids[1]);
  pid_t both[2] = {-1, -1};
  ssize_t got = read(pids[0], both, sizeof both);
  close(pids[0]);
  int raw = 0;
  waitpid(fakeTest, &raw, 0);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof both));
  EXPECT_TRUE(WaitUntil([&] { return Gone(both[0]); }, 5000)) << "the program outlived its test";
  EXPECT_TRUE(WaitUntil([&] { return Gone(both[1]); }, 5000)) << "radiosim outlived its test";
  for (pid_t pid : both) {
    if (!Gone(pid)) kill(pid, SIGKILL);
  }
}

// A program that leaves something running when it ends (a shell's
// background job that ignores the hang-up) does not leave it behind.
TEST(HarnessTest, WhatAProgramStartedEndsWithIt) {
  PtyTerminal term;
  term.Start({"/bin/sh", "-c", "trap '' HUP; sleep 60 & echo \"BACKGROUND $!\"; read line"});
  ASSERT_TRUE(term.WaitForText("BACKGROUND ", 5000)) << term.Screen();
  const std::string row = term.Row(1);
  const pid_t background = std::stoi(row.substr(row.find("BACKGROUND ") + 11));
  term.Send("\r");
  ASSERT_TRUE(term.WaitExit(5000));
  EXPECT_TRUE(WaitUntil([&] { return Gone(background); }, 5000));
  if (!Gone(background)) kill(background, SIGKILL);
}

// A program that writes its last words and ends before the test looks again:
// they are read when its end is noticed, not lost.
TEST(HarnessTest, LastOutputIsReadWhenTheEndIsSeen) {
  PtyTerminal term;
  term.Start({"/bin/sh", "-c", "printf 'LAST WORDS'"});
  // Ended (a zombie) while the test read nothing.
  ASSERT_TRUE(WaitUntil([&] { return Gone(term.pid()); }, 5000));
  EXPECT_FALSE(term.Running());
  EXPECT_EQ(term.ExitStatus(), 0);
  EXPECT_NE(term.Output().find("LAST WORDS"), std::string::npos) << term.Output();
  EXPECT_TRUE(term.ScreenContains("LAST WORDS")) << term.Screen();
}

// Once a simulator has stopped, the device its programs were given names
// nothing, even when the kernel gives its pseudo-terminal number to a new
// pseudo-terminal (another test's simulator).
TEST(HarnessTest, DeviceOfAStoppedSimulatorNamesNothing) {
  RadioSim sim;
  ASSERT_TRUE(sim.Start("ts940")) << sim.error();
  const std::string device = sim.device();
  const std::string pty = sim.ptyPath();
  EXPECT_EQ(sim.Stop(), 0);
  // The lowest free number is given out first: hold new pseudo-terminals
  // until the old number comes back (or others have taken it).
  std::vector<int> held;
  bool reused = false;
  for (int i = 0; i < 64 && !reused; ++i) {
    int master = -1, slave = -1;
    char name[64];
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) break;
    held.push_back(master);
    held.push_back(slave);
    reused = pty == name;
  }
  int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  const int err = errno;
  EXPECT_LT(fd, 0) << device << " still opens" << (reused ? ", now another pseudo-terminal" : "");
  EXPECT_EQ(err, ENOENT);
  if (fd >= 0) close(fd);
  for (int h : held) close(h);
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
