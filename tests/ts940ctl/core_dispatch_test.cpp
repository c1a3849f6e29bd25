// Key dispatch of ts940ctl: which key starts which operation, the scan
// lock-outs, the flush after every key, QUIT and WaitKey.
#include <string>

#include <gtest/gtest.h>

#include "tests/ts940ctl/fixture.h"

namespace ts940ctl::testing {
namespace {

using common::ExtendedKey;
using common::FunctionKey;

// Lines other than the poll written since the last ClearWritten.
std::string CommandsSent(const Ts940Fixture& fx) {
  std::string out;
  for (const auto& chunk : fx.vp.serial.Written()) {
    if (chunk.bytes != std::string(kPollCommand) + "\r") out += chunk.bytes;
  }
  return out;
}

TEST(Ts940Dispatch, KeysStartTheirOperations) {
  const struct {
    std::string key;
    const char* line;
  } cases[] = {
      {"R", "RT1;\r"},
      {"r", "RT1;\r"},
      {"x", "XT1;\r"},
      {"L", "LK1;\r"},
      {"s", "SP1;\r"},
      {"V", "FN1;\r"},
      {"\x03", "LO;\r"},
      {"*", "TX;\r"},
      {FunctionKey(10), "TX;\r"},
      {"+", "FA00014205000;\r"},
      {"-", "FA00014185000;\r"},
      {"6", "FA00014195100;\r"},
      {"4", "FA00014194900;\r"},
      {ExtendedKey(common::scan::kRight), "FA00014195010;\r"},
      {ExtendedKey(common::scan::kLeft), "FA00014194990;\r"},
      {ExtendedKey(common::scan::kCtrlRight), "FA00014196000;\r"},
      {ExtendedKey(common::scan::kCtrlLeft), "FA00014194000;\r"},
      {ExtendedKey(common::scan::kUp), "RU;\r"},
      {ExtendedKey(common::scan::kDown), "RD;\r"},
      {FunctionKey(7), "MS1;\r"},
  };
  for (const auto& c : cases) {
    Ts940Fixture fx;
    fx.StartToMainScreen();
    fx.ClearWritten();
    fx.Key(c.key, 1000);
    EXPECT_EQ(CommandsSent(fx).substr(0, std::string(c.line).size()), c.line)
        << "key " << static_cast<int>(static_cast<unsigned char>(c.key.back()));
  }
}

TEST(Ts940Dispatch, DialogKeysOpenTheirDialogs) {
  const struct {
    std::string key;
    int row, col;
    const char* text;
  } cases[] = {
      {"F", 14, 30, "Which VFO (A/B)? "},
      {"f", 14, 30, "Which VFO (A/B)? "},
      {"M", 14, 22, "LSB = 1"},
      {"m", 14, 22, "LSB = 1"},
      {FunctionKey(9), 14, 20, "Save C)urrent settings to memory"},
      {FunctionKey(1), 17, 10, "Some keys have been locked out during the Memory function."},
      {FunctionKey(2), 16, 20, "Adjust the LOW or HIGH SLOPE (H/L)? "},
      {FunctionKey(4), 15, 15, "VBT tuning is only operational in the CW or FSK modes!"},
  };
  for (const auto& c : cases) {
    Ts940Fixture fx;
    fx.StartToMainScreen();
    fx.Key(c.key, 100);
    EXPECT_TRUE(fx.Shows(c.row, c.col, c.text))
        << "key " << static_cast<int>(static_cast<unsigned char>(c.key.back()));
  }
}

TEST(Ts940Dispatch, StepKeysStepByTheirAmountAndRepeatOnTheirCode) {
  // The key pressed again within the repeat window steps once more from the
  // value just sent; a key with another code ends the run.
  const struct {
    std::string key;
    const char* first;
    const char* second;
  } cases[] = {
      {"+", "FA00014205000;\r", "FA00014215000;\r"},
      {"-", "FA00014185000;\r", "FA00014175000;\r"},
      {"4", "FA00014194900;\r", "FA00014194800;\r"},
      {"6", "FA00014195100;\r", "FA00014195200;\r"},
      {ExtendedKey(75), "FA00014194990;\r", "FA00014194980;\r"},
      {ExtendedKey(77), "FA00014195010;\r", "FA00014195020;\r"},
      {ExtendedKey(115), "FA00014194000;\r", "FA00014193000;\r"},
      {ExtendedKey(116), "FA00014196000;\r", "FA00014197000;\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.key.back())));
    Ts940Fixture fx;
    fx.StartToMainScreen();
    fx.ClearWritten();
    fx.Key(c.key, 100);
    fx.Key(c.key, 100);
    fx.Key(c.key == "6" ? "4" : "6", 1000);  // another key: dropped, and the run ends
    EXPECT_EQ(CommandsSent(fx), std::string(c.first) + c.second);
  }
}

TEST(Ts940Dispatch, AntennaTuneIsALetterNotF7) {
  Ts940Fixture fx;
  fx.StartToMainScreen();
  fx.ClearWritten();
  fx.Key(FunctionKey(7), 1000);  // NUL + 'A'
  EXPECT_EQ(CommandsSent(fx).find("AT1;"), std::string::npos);
  EXPECT_NE(CommandsSent(fx).find("MS1;"), std::string::npos);

  for (const char* key : {"A", "a"}) {
    Ts940Fixture tune;
    tune.StartToMainScreen();
    tune.ClearWritten();
    tune.Key(key, 6000);
    EXPECT_EQ(CommandsSent(tune).substr(0, 5), "AT1;\r") << key;
  }
}

TEST(Ts940Dispatch, MemoryScanLocksOutOtherExtendedKeys) {
  Ts940Fixture fx;
  fx.StartToMainScreen();
  fx.radio().mutableState().memoryScan = true;
  fx.Settle();
  ASSERT_TRUE(fx.model().memoryScan);
  fx.ClearWritten();
  fx.Key(FunctionKey(1), 1000);                      // memory: ignored
  fx.Key(ExtendedKey(common::scan::kRight), 1000);   // step: ignored
  fx.Key(FunctionKey(6), 1000);                      // programme scan: ignored
  EXPECT_EQ(CommandsSent(fx), "");
  fx.Key("R", 500);  // letters are not locked out here
  EXPECT_EQ(CommandsSent(fx), "RT1;\r");
  fx.ClearWritten();
  fx.Key(FunctionKey(8), 500);
  EXPECT_EQ(CommandsSent(fx).substr(0, 3), "HD1");
  fx.ClearWritten();
  fx.Key(FunctionKey(7), 500);
  EXPECT_EQ(CommandsSent(fx).substr(0, 5), "MS0;\r");
}

TEST(Ts940Dispatch, ProgrammeScanLocksOutAllButF6AndF8) {
  Ts940Fixture fx;
  fx.StartToMainScreen();
  // A held scan: the frequency stands still, so the poll decodes the status
  // (a pass that shows a new frequency decodes nothing else).
  fx.radio().mutableState().programScan = true;
  fx.radio().mutableState().hold = true;
  fx.Settle();
  ASSERT_TRUE(fx.model().programScan);
  fx.ClearWritten();
  fx.Key(FunctionKey(7), 1000);
  fx.Key(FunctionKey(1), 1000);
  fx.Key(ExtendedKey(common::scan::kUp), 1000);
  EXPECT_EQ(CommandsSent(fx), "");
  fx.Key(FunctionKey(8), 500);
  EXPECT_EQ(CommandsSent(fx).substr(0, 4), "HD0;");
  fx.ClearWritten();
  fx.Key(FunctionKey(6), 1000);
  EXPECT_EQ(CommandsSent(fx).substr(0, 5), "SC0;\r");
}

TEST(Ts940Dispatch, UnassignedKeysAreIgnoredAndTypeAheadIsFlushed) {
  Ts940Fixture fx;
  fx.StartToMainScreen();
  fx.ClearWritten();
  const std::string screenBefore = [&] {
    std::string all;
    for (int row = 1; row <= 25; ++row) all += fx.Text(row, 1, 80);
    return all;
  }();
  // Each unassigned key is followed by "R" in the same burst: the flush
  // after the ignored key throws the "R" away.
  for (const std::string& key : {std::string("Z"), ExtendedKey(133), ExtendedKey(71)}) {
    fx.vp.keys.Key(key);
    fx.vp.keys.Type("R");
    fx.RunFor(500);
  }
  EXPECT_EQ(CommandsSent(fx), "");
  std::string after;
  for (int row = 1; row <= 25; ++row) after += fx.Text(row, 1, 80);
  EXPECT_EQ(after, screenBefore);
  EXPECT_EQ(fx.vp.keys.Remaining(), 0u);
}

TEST(Ts940Dispatch, KeysTypedDuringAnOperationAreDiscarded) {
  Ts940Fixture fx;
  fx.radio().mutableState().offset = 120;
  fx.StartToMainScreen();
  fx.ClearWritten();
  // "C" clears the offset and keeps its legend lit for a 400-count pause;
  // "S" typed meanwhile is flushed when the operation returns.
  fx.vp.keys.Type("C");
  fx.vp.keys.TypeAt(fx.vp.clock.NowMs() + 100, "S");
  fx.RunFor(1000);
  EXPECT_EQ(CommandsSent(fx), "RC;\r");
  // A key typed after the operation has returned is seen.
  fx.Key("S", 300);
  EXPECT_EQ(CommandsSent(fx), "RC;\rSP1;\r");
}

TEST(Ts940Dispatch, QuitSendsLoThenClosesAndClears) {
  Ts940Fixture fx;
  fx.StartToMainScreen();
  fx.Key("q", 200);
  ASSERT_TRUE(fx.run->Finished());
  EXPECT_EQ(fx.run->ExitCode(), 0);
  EXPECT_EQ(fx.vp.serial.Written().back().bytes, "LO;\r");
  EXPECT_FALSE(fx.vp.serial.IsOpen());
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(fx.Text(row, 1, 80), std::string(80, ' ')) << row;
  EXPECT_EQ(fx.app->ExitMessage(), "");
}

TEST(Ts940WaitKey, EndsInTheSixthSecondShownOrAtAKey) {
  // secondsLag: the clock's seconds reading trails its precise reading, as
  // time(2) does by up to a tick just after a second boundary; the wait
  // must not grow by a second for it.
  const struct {
    int second, millis, secondsLag;
    std::int64_t returnsAfter;
  } cases[] = {{58, 0, 0, 5000},  {58, 500, 0, 4500}, {10, 999, 0, 4001},
               {10, 10, 4, 4990}, {58, 500, 4, 4500}, {10, 990, 4, 4010}};
  for (const auto& c : cases) {
    common::testing::VirtualPlatform vp;
    vp.clock.SetWallBase(1797760800 + c.second);
    vp.clock.SetSecondsLagMs(c.secondsLag);
    Ts940Ctl app(vp.platform, {});
    std::int64_t start = -1, end = -1;
    std::string key = "?";
    common::testing::ProgramRunner run(vp, [&] {
      vp.clock.WaitUntil(c.millis);
      start = vp.clock.NowMs();
      key = app.WaitKey();
      end = vp.clock.NowMs();
      return 0;
    });
    run.RunFor(10000);
    ASSERT_TRUE(run.Finished());
    EXPECT_EQ(end - start, c.returnsAfter) << c.second << "." << c.millis << " lag " << c.secondsLag;
    EXPECT_EQ(key, "");
  }

  common::testing::VirtualPlatform vp;
  Ts940Ctl app(vp.platform, {});
  std::int64_t end = -1;
  std::string key;
  vp.keys.TypeAt(2300, "y");
  common::testing::ProgramRunner run(vp, [&] {
    key = app.WaitKey();
    end = vp.clock.NowMs();
    return 0;
  });
  run.RunFor(10000);
  EXPECT_EQ(end, 2300);
  EXPECT_EQ(key, "y");
}

}  // namespace
}  // namespace ts940ctl::testing
