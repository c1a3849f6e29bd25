#include "common/shell.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <fstream>

#include "common/files.h"
#include "tests/common/temp_dir.h"

namespace common {
namespace {

TEST(SystemShellTest, RunsTheLineBetweenSuspendAndResume) {
  testing::TempDir dir;
  const std::string listing = dir.File("vantrel1.dat");
  std::vector<std::string> events;
  SystemShell shell([&] { events.push_back("suspend"); },
                    [&] { events.push_back(FileExists(listing) ? "resume after" : "resume before"); });
  EXPECT_EQ(shell.Run("cd '" + dir.Path().string() + "' && echo A.MRY > vantrel1.dat"), 0);
  EXPECT_EQ(events, (std::vector<std::string>{"suspend", "resume after"}));
  EXPECT_EQ(ReadWholeFile(listing), "A.MRY\n");
}

TEST(SystemShellTest, ReturnsTheExitStatus) {
  SystemShell shell(nullptr, nullptr);
  EXPECT_EQ(shell.Run("exit 3"), 3);
  EXPECT_EQ(shell.Run("LOG_NO_SUCH_COMMAND_xyz 2>/dev/null"), 127);
  EXPECT_EQ(shell.Run("kill -TERM $$"), 128 + 15);
}

TEST(SystemShellTest, RunWhileWaitingLeavesTheWaitToTheProgram) {
  testing::TempDir dir;
  const std::string go = dir.File("go");
  std::vector<std::string> events;
  SystemShell shell([&] { events.push_back("suspend"); }, [&] { events.push_back("resume"); });
  // The command waits for a file that only the program's wait step makes:
  // it runs while the program is in its own wait.
  int steps = 0;
  bool endSeen = false;
  const int status = shell.RunWhileWaiting(
      "while [ ! -e '" + go + "' ]; do sleep 0.01; done; exit 4", [&](int endFd) {
        ASSERT_GE(endFd, 0);
        if (++steps == 1) std::ofstream(go).put('\n');
        pollfd p{endFd, POLLIN, 0};
        endSeen = ::poll(&p, 1, 1000) == 1;  // readable once the command has ended
      });
  EXPECT_EQ(status, 4);
  EXPECT_GE(steps, 1);
  EXPECT_TRUE(endSeen);
  EXPECT_EQ(events, (std::vector<std::string>{"suspend", "resume"}));
}

}  // namespace
}  // namespace common
