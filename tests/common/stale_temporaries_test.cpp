// The temporary files an interrupted save leaves: the program's own are
// removed at its next start, everything else in the directory stays.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "common/files.h"
#include "tests/common/temp_dir.h"

namespace common {
namespace {

TEST(StaleTemporaries, OnlyTheProgramsOwnAreRemoved) {
  testing::TempDir dir;
  auto make = [&](const std::string& name) { std::ofstream(dir.File(name)) << "x"; };
  for (const char* name : {"DEFAULT.MRY", "DEFAULT.MRY.a1B2c3", "CONTEST.MRY.Zz9Zz9", "NOTES.TXT.a1B2c3",
                           "DEFAULT.MRY.a1B2c", "DEFAULT.MRY.a1B2c3d", "DEFAULT.MRY.a1-2c3", ".MRY.a1B2c3"}) {
    make(name);
  }
  ASSERT_EQ(::mkdir(dir.File("OLD.MRY.abcdef").c_str(), 0755), 0);  // not a file
  ASSERT_EQ(::symlink("DEFAULT.MRY", dir.File("LINK.MRY.abcdef").c_str()), 0);
  std::vector<std::string> removed = RemoveStaleTemporaries(
      dir.Path().string(), [](std::string_view name) { return name.size() > 4 && name.ends_with(".MRY"); });
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::string>{"CONTEST.MRY.Zz9Zz9", "DEFAULT.MRY.a1B2c3"}));
  for (const char* kept : {"DEFAULT.MRY", "NOTES.TXT.a1B2c3", "DEFAULT.MRY.a1B2c", "DEFAULT.MRY.a1B2c3d",
                           "DEFAULT.MRY.a1-2c3", ".MRY.a1B2c3", "OLD.MRY.abcdef", "LINK.MRY.abcdef"}) {
    EXPECT_TRUE(FileExists(dir.File(kept))) << kept;
  }
  EXPECT_FALSE(FileExists(dir.File("DEFAULT.MRY.a1B2c3")));

  // The names mkostemp makes, as a killed save leaves them, are recognised.
  std::string temp = dir.File("DEFAULT.MRY.XXXXXX");
  const int fd = ::mkostemp(temp.data(), 0);
  ASSERT_GE(fd, 0);
  ::close(fd);
  EXPECT_EQ(RemoveStaleTemporaries(dir.Path().string(), [](std::string_view name) { return name == "DEFAULT.MRY"; })
                .size(),
            1u);
  EXPECT_FALSE(FileExists(temp));
  EXPECT_TRUE(RemoveStaleTemporaries("/nonexistent-directory", [](std::string_view) { return true; }).empty());
}

}  // namespace
}  // namespace common
