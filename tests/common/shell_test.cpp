#include "common/shell.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace common
