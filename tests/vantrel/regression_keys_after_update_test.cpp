// A key pressed soon after a status update, while the program idles before
// its next clock tick, must still run its action: the update's own exchanges
// switched the key traps off, and an idle program must not leave them off.
#include "tests/vantrel/fixture.h"

namespace vantrel::testing {
namespace {

class KeysAfterUpdate : public VantrelScenario {};

TEST_F(KeysAfterUpdate, TrappedKeysWorkRightAfterAStatusUpdate) {
  StartToMainScreen();
  struct Case {
    int scan;
    const char* command;
  };
  const Case cases[] = {{common::scan::kRight, "ru;"}, {common::scan::kUp, "up;"}};
  for (const Case& c : cases) {
    // Early in a clock second, so that no tick wakes the program before the key.
    ASSERT_TRUE(RunUntil([&] { return Now() % 1000 >= 100 && Now() % 1000 < 120; }, 3000, 5));
    OnRadio([](sim::Ts440& r) { return r.Knob(1); });
    RunFor(250);  // the update ("fa;", "fb;", the memory read) is over
    ClearWritten();
    Key(common::ExtendedKey(c.scan));
    RunFor(300);
    EXPECT_NE(Written().find(c.command), std::string::npos)
        << "key with scan code " << c.scan << " after a status update sent: \"" << Written() << "\"";
    RunFor(1000);
  }
}

TEST_F(KeysAfterUpdate, FunctionKeyRightAfterAStatusUpdateOpensItsMenu) {
  StartToMainScreen();
  ASSERT_TRUE(RunUntil([&] { return Now() % 1000 >= 100 && Now() % 1000 < 120; }, 3000, 5));
  OnRadio([](sim::Ts440& r) { return r.Knob(-1); });
  RunFor(250);
  FunctionKey(1);  // SELECT
  EXPECT_TRUE(RunUntil([&] { return ScreenHas("Source Selection"); }, 300))
      << "F1 right after a status update did not open SELECT";
}

// What is typed after a function key is the operation's input, in order,
// whether the key comes while the program idles or while a status update
// runs: none of it is drained as a stray key.
TEST_F(KeysAfterUpdate, KeysTypedAfterAFunctionKeyReachItsOperation) {
  StartToMainScreen();
  for (bool duringUpdate : {false, true}) {
    RunFor(1100);
    if (duringUpdate) {
      OnRadio([](sim::Ts440& r) { return r.Knob(1); });
      RunFor(2);  // the update waits for its first answer
    }
    ClearWritten();
    Type(common::FunctionKey(2) + "A14.195\r");
    RunFor(1500);
    const std::string w = Written();
    const std::size_t open = w.find("ai0;");
    const std::size_t close = w.find("ai1;");
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos) << w;
    EXPECT_EQ(w.substr(open, close + 4 - open), "ai0;FA00014195000;ai1;") << "during update " << duringUpdate;
  }
}

}  // namespace
}  // namespace vantrel::testing
