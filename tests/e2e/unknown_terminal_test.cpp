// A terminal type the programs cannot use is refused with one line, in the
// Release build and in the sanitizer build alike: ncurses keeps what it
// allocated for that type, which the sanitizer build's leak check must not
// report as ours.
#include <gtest/gtest.h>

#include <string>

#include "tests/e2e/support/pty_terminal.h"

namespace e2e {
namespace {

TEST(UnknownTerminal, IsRefusedInOneLineAndNothingElse) {
  for (const char* program : {"vantrel", "ts940ctl"}) {
    SCOPED_TRACE(program);
    PtyTerminal term;
    term.Start({BinPath(program), "--sim"}, {"TERM=no-such-terminal"});
    ASSERT_TRUE(term.WaitExit(10000)) << term.Output();
    EXPECT_EQ(term.ExitStatus(), 1);
    // One line that names the program and the terminal type.
    std::string output = term.Output();
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    EXPECT_EQ(output.rfind(std::string(program) + ": ", 0), 0u) << output;
    EXPECT_NE(output.find("\"no-such-terminal\""), std::string::npos) << output;
    EXPECT_EQ(output.find('\n'), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace e2e
