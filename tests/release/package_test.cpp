// The Debian package as a user gets it: built by CPack from the install
// rules, clean for lintian, carrying Debian's hardening, and its programs run
// from the unpacked tree. The package is built once for all these tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include "tests/release/release_tools.h"

namespace release {
namespace {

std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  return s;
}

class Package : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = std::make_unique<e2e::TempDir>();
    const e2e::RunResult arch = Execute({"dpkg", "--print-architecture"}, 10000);
    if (arch.status != 0) {
      setupError_ = "dpkg --print-architecture failed: " + arch.output;
      return;
    }
    const e2e::RunResult built =
        Execute({CPACK_COMMAND, "--config", std::string(BUILD_DIR) + "/CPackConfig.cmake", "-B",
             scratch_->File("out")},
            600000);
    if (built.status != 0) {
      setupError_ = "cpack failed:\n" + built.output;
      return;
    }
    deb_ = scratch_->File("out/" PACKAGE_NAME "_" PROJECT_VERSION "_" + Trimmed(arch.output) + ".deb");
    const e2e::RunResult unpacked = Execute({"dpkg-deb", "-x", deb_, scratch_->File("root")});
    if (unpacked.status != 0) setupError_ = "dpkg-deb -x failed:\n" + unpacked.output;
  }
  static void TearDownTestSuite() { scratch_.reset(); }

  void SetUp() override { ASSERT_EQ(setupError_, ""); }

  static std::string Installed(const std::string& path) { return scratch_->File("root/usr/" + path); }

  static std::unique_ptr<e2e::TempDir> scratch_;
  static std::string deb_;
  static std::string setupError_;
};

std::unique_ptr<e2e::TempDir> Package::scratch_;
std::string Package::deb_;
std::string Package::setupError_;

TEST_F(Package, NamesItselfAndItsLibraryDependencies) {
  e2e::RunResult fields = Execute({"dpkg-deb", "-f", deb_, "Package", "Version", "Section", "Depends"});
  ASSERT_EQ(fields.status, 0) << fields.output;
  EXPECT_NE(fields.output.find("Package: " PACKAGE_NAME "\n"), std::string::npos) << fields.output;
  EXPECT_NE(fields.output.find("Version: " PROJECT_VERSION "\n"), std::string::npos) << fields.output;
  EXPECT_NE(fields.output.find("Section: hamradio\n"), std::string::npos) << fields.output;
  // Computed by dpkg-shlibdeps from the programs' shared libraries.
  for (const char* library : {"libc6", "libncursesw6", "libtinfo6", "libstdc++6", "libinih1"}) {
    EXPECT_NE(fields.output.find(library), std::string::npos) << library << "\n" << fields.output;
  }
}

TEST_F(Package, LintianReportsNoErrorsOrWarnings) {
  const std::string lintian = Tool("lintian");
  ASSERT_FALSE(lintian.empty()) << Missing("lintian", "lintian");
  // Lintian leaves temporary files behind (its ELF cache): they go into the
  // scratch directory, which is removed with the suite.
  const std::string lintianTmp = scratch_->File("lintian-tmp");
  std::filesystem::create_directory(lintianTmp);
  e2e::RunResult r =
      Execute({"env", "TMPDIR=" + lintianTmp, lintian, "--fail-on", "error,warning", "--info", deb_}, 600000);
  EXPECT_EQ(r.status, 0) << r.output;
  std::istringstream lines(r.output);
  std::string line;
  while (std::getline(lines, line)) {
    EXPECT_FALSE(line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) << line;
  }
}

TEST_F(Package, UnpackedProgramsRun) {
  for (const std::string& program : Programs()) {
    SCOPED_TRACE(program);
    const std::string bin = Installed("bin/" + program);
    e2e::RunResult version = Execute({bin, "--version"}, 10000);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, VersionLine(program));
    e2e::RunResult help = Execute({bin, "--help"}, 10000);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--version"), std::string::npos) << help.output;
    EXPECT_NE(help.output.find(program), std::string::npos) << help.output;
  }
  EXPECT_TRUE(IsFile(Installed("share/man/man1/vantrel.1.gz")));
  EXPECT_TRUE(IsFile(Installed("share/doc/" PACKAGE_NAME "/copyright")));
}

// Whether a program built here can be marked as protected against
// control-flow hijacking (x86 IBT and shadow stack). The linker marks a
// program only when every object in it is marked, the C library's start
// files included, and Debian 12's are not: there no program gets the mark,
// whatever its own code was compiled with.
bool ToolchainMarksControlFlowProtection(const e2e::TempDir& dir) {
  const std::string source = dir.File("empty.cpp");
  const std::string program = dir.File("empty");
  if (std::FILE* f = std::fopen(source.c_str(), "w")) {
    std::fputs("int main() { return 0; }\n", f);
    std::fclose(f);
  }
  if (Execute({CXX_COMPILER, "-fcf-protection", source, "-o", program}).status != 0) return false;
  return Execute({"readelf", "-n", program}).output.find("x86 feature: IBT, SHSTK") != std::string::npos;
}

TEST_F(Package, ProgramsCarryDebiansHardening) {
  const std::string check = Tool("hardening-check");
  ASSERT_FALSE(check.empty()) << Missing("hardening-check", "devscripts");
  e2e::TempDir dir;
  const bool controlFlow = ToolchainMarksControlFlowProtection(dir);
  for (const std::string& program : Programs()) {
    std::vector<std::string> argv = {check};
    if (!controlFlow) argv.push_back("--nocfprotection");
    argv.push_back(Installed("bin/" + program));
    e2e::RunResult r = Execute(argv);
    EXPECT_EQ(r.status, 0) << r.output;
    // "unknown" is what hardening-check says of stack-clash probes and
    // fortified calls when no code needs them.
    for (const char* figure : {"Position Independent Executable: yes", "Stack protected: yes",
                               "Fortify Source functions: yes", "Read-only relocations: yes",
                               "Immediate binding: yes"}) {
      EXPECT_NE(r.output.find(figure), std::string::npos) << figure << "\n" << r.output;
    }
    if (controlFlow) {
      EXPECT_NE(r.output.find("Control flow integrity: yes"), std::string::npos) << r.output;
    }
  }
}

}  // namespace
}  // namespace release
