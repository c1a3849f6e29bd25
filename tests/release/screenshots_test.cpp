// A README picture regenerated from the running program: well-formed SVG
// whose rows read as the screen does, in the screen's colours.
#include <gtest/gtest.h>

#include <string>

#include "tests/release/release_tools.h"

namespace release {
namespace {

std::string XPath(const std::string& file, const std::string& expression) {
  e2e::RunResult r = Execute({"xmllint", "--xpath", expression, file});
  if (r.status != 0) return "(xmllint failed: " + r.output + ")";
  if (!r.output.empty() && r.output.back() == '\n') r.output.pop_back();
  return r.output;
}

TEST(Screenshots, RegeneratedScreenIsWellFormedSvgOfTheScreen) {
  ASSERT_FALSE(Tool("xmllint").empty()) << Missing("xmllint", "libxml2-utils");
  e2e::TempDir dir;
  e2e::RunResult shot = Execute({SCREENSHOTS_TOOL, dir.path(), "ts940ctl-main"}, 120000);
  ASSERT_EQ(shot.status, 0) << shot.output;
  const std::string svg = dir.File("ts940ctl-main.svg");

  e2e::RunResult lint = Execute({"xmllint", "--noout", svg});
  EXPECT_EQ(lint.status, 0) << lint.output;
  EXPECT_EQ(lint.output, "");

  // One <text> per screen row, each the 80 characters of its row.
  const std::string row = "//*[local-name()='text']";
  EXPECT_EQ(XPath(svg, "count(" + row + ")"), "25");
  for (int r : {1, 5, 19, 25}) {
    EXPECT_EQ(XPath(svg, "string-length(" + row + "[" + std::to_string(r) + "])"), "80") << r;
  }
  EXPECT_NE(XPath(svg, "string(" + row + "[1])").find("Kenwood TS940S Controller"), std::string::npos);
  EXPECT_NE(XPath(svg, "string(" + row + "[2])").find("┌────"), std::string::npos);
  EXPECT_NE(XPath(svg, "string(" + row + "[19])").find("F1 - MEMORY"), std::string::npos);
  // The read-out in light magenta (colour 13 of the PC palette).
  EXPECT_EQ(XPath(svg, "string(" + row + "[5]/*[@fill='#FF55FF'])"), " 14.195.00");
}

}  // namespace
}  // namespace release
