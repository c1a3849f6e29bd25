// vantrel in a real terminal when something outside it fails: a serial
// device with no transceiver on it, an external program that is not there.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/e2e/support/pty_terminal.h"

namespace e2e {
namespace {

// A pseudo-terminal whose far end nobody answers: a port with nothing
// attached. Only this test holds its master.
class DeadDevice {
 public:
  DeadDevice() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) path_ = ptsname(master_);
  }
  ~DeadDevice() {
    if (master_ >= 0) close(master_);
  }
  DeadDevice(const DeadDevice&) = delete;
  DeadDevice& operator=(const DeadDevice&) = delete;
  const std::string& path() const { return path_; }

 private:
  int master_ = -1;
  std::string path_;
};

TEST(VantrelFailureSession, EscAtTheErrorBoxOfADeadLinkEndsTheProgram) {
  DeadDevice device;
  ASSERT_FALSE(device.path().empty());
  TempDir dir;
  WriteBytes(dir.File("vantrel.def"), "DEFAULT.MRY 1");
  PtyTerminal term;
  term.Start({BinPath("vantrel"), "--device", device.path()}, {}, dir.path());

  ASSERT_TRUE(term.WaitForText("I/O Error", 10000)) << term.Screen();
  ASSERT_TRUE(term.WaitForText("Esc or F10: quit the Vantrel", 2000)) << term.Screen();
  term.Press(Key::kEsc);
  ASSERT_TRUE(term.WaitExit(5000)) << term.Screen();
  EXPECT_EQ(term.ExitStatus(), 1);
  // Written after the terminal was restored: on the ordinary screen.
  EXPECT_TRUE(term.ScreenContains("vantrel: the TS-440S has not responded on " + device.path()))
      << term.Screen();
  EXPECT_FALSE(term.ScreenContains("I/O Error")) << term.Screen();
}

TEST(VantrelFailureSession, LogThatCannotBeRunLeavesTheShellMessageUntilAKey) {
  ProgramSession session;
  WriteBytes(session.workDir().File("vantrel.def"), "DEFAULT.MRY 1");
  std::string cleared;
  for (int i = 0; i < 110; ++i) cleared += std::string(17, ' ');
  WriteBytes(session.workDir().File("DEFAULT.MRY"), cleared);
  // A PATH on which no "LOG" can be found.
  ASSERT_TRUE(session.Start({"/usr/bin/env", "PATH=" + session.workDir().path(), BinPath("vantrel")},
                            "ts440", {"--pace"}))
      << session.error();
  PtyTerminal& term = session.terminal();
  ASSERT_TRUE(term.WaitForText("Press any key to continue . . .", 10000)) << term.Screen();
  term.Send(" ");
  ASSERT_TRUE(term.WaitForText("1SELECT", 5000)) << term.Screen();

  term.Press(Key::kF7);
  ASSERT_TRUE(term.WaitForText("Press a key to continue . . .", 5000)) << term.Screen();
  EXPECT_TRUE(term.ScreenContains("LOG: not found")) << term.Screen();
  EXPECT_FALSE(term.ScreenContains("1SELECT")) << "the program took the terminal back\n" << term.Screen();

  term.Send(" ");
  ASSERT_TRUE(term.WaitForText("Press any key to continue . . .", 10000)) << term.Screen();
  EXPECT_FALSE(term.ScreenContains("LOG: not found")) << term.Screen();
  // The menu keys start nothing at the restart's title, so they are not shown.
  EXPECT_FALSE(term.ScreenContains("1SELECT")) << term.Screen();
  term.Send(" ");
  ASSERT_TRUE(term.WaitForText("1SELECT", 5000)) << term.Screen();

  // The next command starts on a cleared terminal, not over that message.
  const std::string cntl = session.workDir().File("CNTL");
  WriteBytes(cntl, "#!/bin/sh\necho CNTL is running\nread line\n");
  ASSERT_EQ(::chmod(cntl.c_str(), 0755), 0);
  term.Press(Key::kF8);
  ASSERT_TRUE(term.WaitForText("CNTL is running", 5000)) << term.Screen();
  EXPECT_FALSE(term.ScreenContains("LOG: not found")) << term.Screen();
  EXPECT_FALSE(term.ScreenContains("Press a key to continue")) << term.Screen();
  term.Send("\r");
  EXPECT_TRUE(term.WaitForText("Press any key to continue . . .", 10000)) << term.Screen();
}

}  // namespace
}  // namespace e2e
