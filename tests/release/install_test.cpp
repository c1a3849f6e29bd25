// cmake --install puts the programs, the manual pages and the documentation
// where a Debian system looks for them, and the installed programs run.
#include <gtest/gtest.h>

#include <string>

#include "tests/release/release_tools.h"

namespace release {
namespace {

TEST(Install, PutsProgramsPagesAndDocumentationUnderThePrefix) {
  e2e::TempDir prefix;
  e2e::RunResult install = Execute({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix.path()});
  ASSERT_EQ(install.status, 0) << install.output;

  for (const std::string& program : Programs()) {
    SCOPED_TRACE(program);
    const std::string bin = prefix.File("bin/" + program);
    ASSERT_TRUE(IsExecutableFile(bin));
    e2e::RunResult version = Execute({bin, "--version"}, 10000);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, VersionLine(program));

    // Compressed, as Debian keeps manual pages.
    const std::string page = prefix.File("share/man/man1/" + program + ".1.gz");
    ASSERT_TRUE(IsFile(page));
    e2e::RunResult unpacked = Execute({"gzip", "-dc", page});
    EXPECT_EQ(unpacked.status, 0);
    EXPECT_EQ(unpacked.output, ReadFile(std::string(SOURCE_DIR) + "/docs/man/" + program + ".1"));
  }
  for (const char* doc : {"README.md", "departures.md", "copyright", "changelog.gz"}) {
    EXPECT_TRUE(IsFile(prefix.File(std::string("share/doc/" PACKAGE_NAME "/") + doc))) << doc;
  }
}

// The package's changelog is the project's: its latest entry is this version.
TEST(Install, ChangeLogNamesTheProjectVersion) {
  e2e::RunResult r =
      Execute({"dpkg-parsechangelog", "-l", std::string(SOURCE_DIR) + "/docs/changelog", "-S", "Version"});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output, PROJECT_VERSION "\n");
}

}  // namespace
}  // namespace release
