#include "common/keyboard.h"

#include <gtest/gtest.h>

#include "common/testing/virtual_platform.h"

namespace common {
namespace {

using testing::ProgramRunner;
using testing::VirtualPlatform;

std::string F(int n) { return FunctionKey(n); }

// All key texts ReadKey gives now.
template <typename Keyboard>
std::vector<std::string> ReadAll(Keyboard& kb) {
  std::vector<std::string> keys;
  for (std::string k = kb.ReadKey(); !k.empty(); k = kb.ReadKey()) keys.push_back(k);
  return keys;
}

class TrapKeyboardTest : public ::testing::Test {
 protected:
  VirtualPlatform vp;
  TrapKeyboard kb{vp.keys, vp.screen};
};

TEST_F(TrapKeyboardTest, TrappedKeyNeverArrivesAndRemembersOnePress) {
  for (TrapState state : {TrapState::kOn, TrapState::kHeld}) {
    kb.SetTrap(1, state);
    kb.SetTrap(13, state);
    vp.keys.Type(F(1) + "x" + F(1) + ExtendedKey(scan::kRight) + F(2));
    EXPECT_EQ(ReadAll(kb), (std::vector<std::string>{"x", F(2)}));
    EXPECT_TRUE(kb.TakePending(1));
    EXPECT_FALSE(kb.TakePending(1));  // two presses, one remembered
    EXPECT_TRUE(kb.TakePending(13));
    EXPECT_FALSE(kb.TakePending(2));
  }
}

TEST_F(TrapKeyboardTest, SwitchingOffForgetsThePress) {
  kb.SetTrap(4, TrapState::kOn);
  vp.keys.Type(F(4));
  kb.Pump();
  EXPECT_TRUE(kb.Pending(4));
  kb.SetTrap(4, TrapState::kOff);
  EXPECT_FALSE(kb.TakePending(4));
  vp.keys.Type(F(4));
  EXPECT_EQ(ReadAll(kb), (std::vector<std::string>{F(4)}));
}

TEST_F(TrapKeyboardTest, KeysAreJudgedByTheStateWhenTheyArrived) {
  vp.keys.Type(F(2));
  kb.SetTrap(2, TrapState::kOn);  // F2 came before the trap was set
  EXPECT_EQ(ReadAll(kb), (std::vector<std::string>{F(2)}));
  EXPECT_FALSE(kb.TakePending(2));
}

TEST_F(TrapKeyboardTest, LabelDeliversItsCharactersOnePerRead) {
  vp.screen.SetKeyLabel(3, " A ");
  vp.screen.SetKeyLabel(10, "QUIT");
  vp.keys.Type(F(3) + F(5));
  EXPECT_TRUE(kb.KeyWaiting());
  EXPECT_EQ(kb.ReadKey(), " ");
  EXPECT_EQ(kb.ReadKey(), "A");
  EXPECT_EQ(kb.ReadKey(), " ");
  EXPECT_EQ(kb.ReadKey(), F(5));  // no label: the extended key itself
  EXPECT_EQ(kb.ReadKey(), "");
  kb.SetTrap(10, TrapState::kOn);  // a trapped key ignores its label
  vp.keys.Type(F(10));
  EXPECT_EQ(kb.ReadKey(), "");
  EXPECT_TRUE(kb.TakePending(10));
}

TEST_F(TrapKeyboardTest, KeysTypedAfterAPendingPressAreKeptForItsAction) {
  kb.SetTrap(2, TrapState::kHeld);
  vp.keys.Type("x" + F(2) + "A1");
  EXPECT_TRUE(kb.DropStrayKey());   // "x", typed before the press
  EXPECT_FALSE(kb.DropStrayKey());  // "A" came after it
  EXPECT_TRUE(kb.TakePending(2));
  EXPECT_EQ(ReadAll(kb), (std::vector<std::string>{"A", "1"}));
  // Taking the press throws away what was typed before it.
  vp.keys.Type("xy" + F(2) + "B");
  EXPECT_TRUE(kb.TakePending(2));
  EXPECT_EQ(ReadAll(kb), (std::vector<std::string>{"B"}));
}

TEST(LockKeyboardTest, LockedKeysAreLostAndFlushDiscardsTypeAhead) {
  VirtualPlatform vp;
  LockKeyboard kb(vp.keys);
  vp.keys.Type("ab");
  kb.Flush();
  EXPECT_EQ(kb.ReadKey(), "");
  kb.SetLocked(true);
  vp.keys.Type("cd");
  EXPECT_EQ(kb.ReadKey(), "");
  vp.keys.Type("e");
  kb.SetLocked(false);  // typed while locked: never arrives
  EXPECT_EQ(kb.ReadKey(), "");
  vp.keys.Type("f" + F(1));
  EXPECT_EQ(ReadAll(kb), (std::vector<std::string>{"f", F(1)}));
}

TEST(ReadLineTest, EditsALineUntilEnter) {
  VirtualPlatform vp;
  LockKeyboard kb(vp.keys);
  std::string line = "unset";
  int services = 0;
  ProgramRunner run(vp, [&] {
    vp.screen.Locate(5, 1);
    line = ReadLine(vp.screen, kb, vp.clock, "Frequency", 6, [&] { ++services; });
    return 0;
  });
  vp.keys.TypeAt(100, "14.2");
  vp.keys.TypeAt(200, "\b5\x03" + F(1));  // Backspace edits; controls and extended keys are not echoed
  vp.keys.TypeAt(300, "0000000");        // beyond the 6 characters: ignored
  vp.keys.TypeAt(400, "\r");
  run.RunFor(250);
  EXPECT_EQ(vp.screen.Text(5, 1, 20), "Frequency? 14.5     ");
  EXPECT_TRUE(vp.screen.CursorVisible());
  run.RunFor(1000);
  ASSERT_TRUE(run.Finished());
  EXPECT_EQ(line, "14.500");
  EXPECT_EQ(vp.screen.CursorRow(), 6);
  EXPECT_FALSE(vp.screen.CursorVisible());
  EXPECT_GE(services, 4);
}

TEST(ReadLineTest, EmptyLine) {
  VirtualPlatform vp;
  LockKeyboard kb(vp.keys);
  std::string line = "unset";
  ProgramRunner run(vp, [&] {
    line = ReadLine(vp.screen, kb, vp.clock, "Memory", 2, nullptr);
    return 0;
  });
  vp.keys.TypeAt(10, "\b\r");
  run.RunFor(100);
  ASSERT_TRUE(run.Finished());
  EXPECT_EQ(line, "");
  EXPECT_EQ(vp.screen.Text(1, 1, 9), "Memory?  ");
}

}  // namespace
}  // namespace common
