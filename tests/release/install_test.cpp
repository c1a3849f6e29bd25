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

// The README installed with the programs is for their users: every picture
// it shows is installed beside it, and it names no path of the source or
// build tree.
TEST(Install, TheInstalledReadmeHasItsPicturesAndNoBuildTreePaths) {
  e2e::TempDir prefix;
  e2e::RunResult install = Execute({CMAKE_COMMAND, "--install", BUILD_DIR, "--prefix", prefix.path()});
  ASSERT_EQ(install.status, 0) << install.output;
  const std::string doc = prefix.File("share/doc/" PACKAGE_NAME "/");
  const std::string readme = ReadFile(doc + "README.md");
  ASSERT_FALSE(readme.empty());
  int pictures = 0;
  for (std::size_t at = 0; (at = readme.find("](", at)) != std::string::npos; at += 2) {
    const std::size_t end = readme.find(')', at);
    const std::string target = readme.substr(at + 2, end - at - 2);
    if (target.starts_with("#") || target.starts_with("http")) continue;
    EXPECT_TRUE(IsFile(doc + target)) << target;
    ++pictures;
  }
  EXPECT_EQ(pictures, 6);
  for (const char* path : {"build/", "build-", "scripts/", "bench/", "docs/", "<!--"}) {
    EXPECT_EQ(readme.find(path), std::string::npos) << path;
  }
  // What users need is all there.
  for (const char* text : {"## The configuration file", "## A protocol trace", "RADIO_CONTROL"}) {
    EXPECT_NE(readme.find(text), std::string::npos) << text;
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
