// The programs in build/ are the ones users run (scripts/demo, the README):
// an optimised build without sanitizer runtimes, so a user never meets a
// sanitizer's report (tests/e2e/unknown_terminal_test.cpp shows the one a
// user met).
#include <gtest/gtest.h>

#include <string>

#include "tests/release/release_tools.h"

namespace release {
namespace {

TEST(ReleaseBuild, ProgramsCarryNoSanitizerRuntime) {
  for (const std::string& program : Programs()) {
    SCOPED_TRACE(program);
    e2e::RunResult needed = Execute({"readelf", "-d", e2e::BinPath(program)});
    ASSERT_EQ(needed.status, 0) << needed.output;
    EXPECT_NE(needed.output.find("(NEEDED)"), std::string::npos) << needed.output;
    for (const char* runtime : {"libasan", "libubsan", "liblsan", "libtsan"}) {
      EXPECT_EQ(needed.output.find(runtime), std::string::npos) << needed.output;
    }
  }
}

}  // namespace
}  // namespace release
