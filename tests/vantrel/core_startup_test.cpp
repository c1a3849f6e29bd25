// Start-up: configuration file, installation prompt, the exchange that
// learns both VFOs, the memory list at first use, and the main screen.
#include <string>

#include "tests/vantrel/fixture.h"

namespace vantrel::testing {
namespace {

using StartupTest = VantrelScenario;

TEST_F(StartupTest, ShortStartReachesMainScreen) {
  StartToMainScreen();
  EXPECT_EQ(Text(2, 8, 7), "RECEIVE");
  EXPECT_EQ(Text(3, 5, 13), "14.195.00 USB");
}

}  // namespace
}  // namespace vantrel::testing
