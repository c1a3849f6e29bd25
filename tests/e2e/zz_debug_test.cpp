#include <gtest/gtest.h>
#include <chrono>
#include <thread>
#include "tests/e2e/support/pty_terminal.h"
namespace e2e {
TEST(ZzDebug, Star) {
  ProgramSession session;
  ASSERT_TRUE(session.Start({BinPath("ts940ctl")}, "ts940", {"--pace"}));
  auto& term = session.terminal();
  ASSERT_TRUE(term.WaitForText("Hit any key to continue.", 5000));
  term.Send(" ");
  ASSERT_TRUE(term.WaitForText("V-A 14.195.00", 5000));
  term.WaitFor([] { return false; }, 500);
  term.Send("*");
  for (int i = 0; i < 30; ++i) {
    term.WaitFor([] { return false; }, 50);
    printf("%d [%s] [%s]\n", i*50, term.Row(7).c_str(), term.Row(23).c_str());
  }
  printf("%s\n", session.radio().Log().c_str());
}
}
