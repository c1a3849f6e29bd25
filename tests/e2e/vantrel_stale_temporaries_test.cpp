// vantrel killed in a save leaves its temporary file beside the memory
// file; the next start removes it and keeps everything else.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/e2e/support/pty_terminal.h"

namespace e2e {
namespace {

bool Exists(const std::string& path) { return std::ifstream(path).good(); }

TEST(VantrelStaleTemporaries, TheNextStartRemovesTheTemporaryOfAKilledSave) {
  ProgramSession session;
  const std::string memory(110 * 17, ' ');
  WriteBytes(session.workDir().File("vantrel.def"), "DEFAULT.MRY 1");
  WriteBytes(session.workDir().File("DEFAULT.MRY"), memory);
  WriteBytes(session.workDir().File("DEFAULT.MRY.tmp-q1W2e3"), memory.substr(0, 100));  // cut short
  WriteBytes(session.workDir().File("NOTES.TXT.q1W2e3"), "the operator's");
  ASSERT_TRUE(session.Start({BinPath("vantrel")}, "ts440")) << session.error();
  PtyTerminal& term = session.terminal();
  ASSERT_TRUE(term.WaitForText("Press any key", 10000)) << term.Screen();
  EXPECT_FALSE(Exists(session.workDir().File("DEFAULT.MRY.tmp-q1W2e3")));
  EXPECT_TRUE(Exists(session.workDir().File("NOTES.TXT.q1W2e3")));
  std::ifstream kept(session.workDir().File("DEFAULT.MRY"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), memory);
  term.Send(" ");
  ASSERT_TRUE(term.WaitForText("14.195.00 USB", 5000)) << term.Screen();
  term.Press(Key::kF10);
  EXPECT_TRUE(term.WaitExit(5000)) << term.Screen();
}

}  // namespace
}  // namespace e2e
