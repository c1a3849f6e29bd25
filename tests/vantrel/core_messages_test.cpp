// Line noise in front of a report: what is dropped and what is kept as the
// possible start of one.
#include <gtest/gtest.h>

#include <string>

#include "vantrel/core/messages.h"

namespace vantrel {
namespace {

TEST(Messages, LeadingNoiseEndsWhereAReportCanBegin) {
  const std::string report = "IF00014195000     +00000000002000    ;";
  ASSERT_EQ(report.size(), kReportLength);
  struct Case {
    const char* name;
    std::string input;
    std::size_t noise;
  } cases[] = {
      {"empty", "", 0},
      {"a report", report, 0},
      {"noise, then a report", std::string("\0\xFF;x", 4) + report, 4},
      {"only noise", "abc;\x01", 5},
      {"a final I may begin one", "xyzI", 3},
      {"the start of a report", "\x7F" "IF000", 1},
      {"IF with a ; too early", "IF00;" + report, 5},
      {"IF inside a cut report", "IF0001" + report, 6},
      {"38 characters after IF and no ;", "IF" + std::string(36, '0') + "x", 39},
      {"I then I", "IIF00", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LeadingNoise(c.input), c.noise) << c.name;
  }
}

}  // namespace
}  // namespace vantrel
