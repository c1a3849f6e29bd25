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
  for (const char* name : {"DEFAULT.MRY", "DEFAULT.MRY.tmp-a1B2c3", "CONTEST.MRY.tmp-Zz9Zz9",
                           "NOTES.TXT.tmp-a1B2c3", "DEFAULT.MRY.tmp-a1B2c", "DEFAULT.MRY.tmp-a1B2c3d",
                           "DEFAULT.MRY.tmp-a1-2c3", ".MRY.tmp-a1B2c3", "DEFAULT.MRY.backup", "DEFAULT.MRY.a1B2c3"}) {
    make(name);
  }
  ASSERT_EQ(::mkdir(dir.File("OLD.MRY.tmp-abcdef").c_str(), 0755), 0);  // not a file
  ASSERT_EQ(::symlink("DEFAULT.MRY", dir.File("LINK.MRY.tmp-abcdef").c_str()), 0);
  std::vector<std::string> removed = RemoveStaleTemporaries(
      dir.Path().string(), [](std::string_view name) { return name.size() > 4 && name.ends_with(".MRY"); });
  std::sort(removed.begin(), removed.end());
  EXPECT_EQ(removed, (std::vector<std::string>{"CONTEST.MRY.tmp-Zz9Zz9", "DEFAULT.MRY.tmp-a1B2c3"}));
  // The operator's own files beside a memory file stay, whatever their name.
  for (const char* kept : {"DEFAULT.MRY", "NOTES.TXT.tmp-a1B2c3", "DEFAULT.MRY.tmp-a1B2c", "DEFAULT.MRY.tmp-a1B2c3d",
                           "DEFAULT.MRY.tmp-a1-2c3", ".MRY.tmp-a1B2c3", "OLD.MRY.tmp-abcdef", "LINK.MRY.tmp-abcdef",
                           "DEFAULT.MRY.backup", "DEFAULT.MRY.a1B2c3"}) {
    EXPECT_TRUE(FileExists(dir.File(kept))) << kept;
  }
  EXPECT_FALSE(FileExists(dir.File("DEFAULT.MRY.tmp-a1B2c3")));

  // The names mkostemp makes, as a killed save leaves them, are recognised.
  std::string temp = dir.File("DEFAULT.MRY.tmp-XXXXXX");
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
