// vantrel's configuration file as the program's main() meets it: a linked
// "vantrel.def" is refused, and a second vantrel in a directory that one
// already uses ends at once; both with a message and before the terminal is
// taken.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/support/pty_terminal.h"

namespace e2e {
namespace {

// The program has drawn its first screen (the prompt or the title).
bool ShowsItsScreen(PtyTerminal& term) {
  return term.ScreenContains("INSTALLATION") || term.ScreenContains("THE 440 VANTREL");
}

// The program's output holds no escape sequence: the terminal was never set up.
bool TerminalUntouched(const PtyTerminal& term) { return term.Output().find('\x1b') == std::string::npos; }

TEST(VantrelFilesSession, ALinkedConfigurationIsRefusedAndItsTargetKept) {
  TempDir elsewhere;
  const std::string target = elsewhere.File("passwd");
  const std::string contents = "root:x:0:0:root:/root:/bin/bash\n";
  std::ofstream(target, std::ios::binary) << contents;
  for (const std::string& to : {target, elsewhere.File("created")}) {
    SCOPED_TRACE(to);
    TempDir dir;
    ASSERT_EQ(::symlink(to.c_str(), dir.File("vantrel.def").c_str()), 0);
    PtyTerminal term;
    term.Start({BinPath("vantrel"), "--sim"}, {}, dir.path());
    ASSERT_TRUE(term.WaitExit(10000)) << term.Screen();
    EXPECT_EQ(term.ExitStatus(), 1);
    EXPECT_NE(term.Output().find("vantrel: vantrel.def: is a symbolic link, which is not followed"),
              std::string::npos)
        << term.Output();
    EXPECT_TRUE(TerminalUntouched(term)) << term.Output();
    EXPECT_TRUE(std::filesystem::is_symlink(dir.File("vantrel.def")));
  }
  EXPECT_EQ(ReadBytes(target), contents);
  EXPECT_FALSE(std::filesystem::exists(elsewhere.File("created")));
}

TEST(VantrelFilesSession, ASecondVantrelInTheSameDirectoryEndsAtOnce) {
  TempDir dir;
  {
    PtyTerminal first;
    first.Start({BinPath("vantrel"), "--sim"}, {}, dir.path());
    ASSERT_TRUE(first.WaitFor([&] { return ShowsItsScreen(first); }, 10000)) << first.Screen();

    PtyTerminal second;
    second.Start({BinPath("vantrel"), "--sim"}, {}, dir.path());
    ASSERT_TRUE(second.WaitExit(10000)) << second.Screen();
    EXPECT_EQ(second.ExitStatus(), 1);
    EXPECT_NE(second.Output().find("vantrel: another vantrel is using this directory"), std::string::npos)
        << second.Output();
    EXPECT_TRUE(TerminalUntouched(second)) << second.Output();
    EXPECT_TRUE(first.Running());
  }
  // The first has ended (and with it its lock): the directory is free again.
  PtyTerminal third;
  third.Start({BinPath("vantrel"), "--sim"}, {}, dir.path());
  EXPECT_TRUE(third.WaitFor([&] { return ShowsItsScreen(third); }, 10000)) << third.Screen();
}

}  // namespace
}  // namespace e2e
