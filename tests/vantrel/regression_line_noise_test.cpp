// Bytes from the transceiver that cannot begin a report are line noise: a
// stray byte or a flood of them starts no status update, never ends in the
// I/O Error box, and F10 still quits.
#include <cstdint>
#include <random>
#include <string>

#include "tests/vantrel/fixture.h"

namespace vantrel::testing {
namespace {

class LineNoise : public VantrelScenario {};

TEST_F(LineNoise, StrayByteWhileIdleStartsNoUpdate) {
  StartToMainScreen();
  ClearWritten();
  const std::uint64_t noise = app().link().NoiseBytesDropped();
  vp.serial.Inject(std::string(1, '\0'));
  RunFor(5000);
  EXPECT_EQ(Written(), "") << "a status update started";
  EXPECT_FALSE(ScreenHas("I/O Error"));
  EXPECT_EQ(app().link().NoiseBytesDropped() - noise, 1u);
}

TEST_F(LineNoise, F10QuitsDuringAFloodOfNoise) {
  struct Case {
    const char* name;
    int bytesPer10Ms;
  } cases[] = {{"400 bytes/s", 4}, {"40 kB/s", 400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteConfig("DEFAULT.MRY", '1');
    WriteFile("DEFAULT.MRY", MemoryFileBytes(ClearedMemoryTable()));
    OwnProgram own;
    auto& [platform, link, program, run] = own;
    ASSERT_TRUE(own.ToMainScreen());
    run.RunFor(1000);
    platform.serial.ClearWritten();

    // 20 s of random bytes, with the beginnings of reports in them: an "IF"
    // cut short, an "I" at the end of a burst, and a report of the right
    // length with a garbled offset.
    std::string garbled = IfRecord(14195000, "+0000", '0', '0', "00", '2', '0', '0');
    garbled[20] = 'x';
    std::mt19937 random(11);
    const std::int64_t start = platform.clock.NowMs();
    for (int tick = 0; tick < 2000; ++tick) {
      std::string bytes;
      for (int i = 0; i < c.bytesPer10Ms; ++i) bytes += static_cast<char>(random() & 0xFF);
      if (tick % 100 == 10) bytes += "IF0001";
      if (tick % 100 == 50) bytes += "I";
      if (tick == 500) bytes += garbled;
      platform.serial.InjectAt(start + 10 * tick, bytes);
    }
    run.RunFor(10000);
    EXPECT_FALSE(run.Finished());
    EXPECT_EQ(platform.serial.WrittenText(), "") << "an update or an action started";
    EXPECT_EQ(platform.screen.Text(13, 9, 9).find("I/O Error"), std::string::npos);
    EXPECT_GE(program.link().GarbledMessagesDropped(), 1u);

    platform.keys.Key(common::FunctionKey(10));
    ASSERT_TRUE(run.RunUntil([&] { return run.Finished(); }, 1000)) << "F10 did not quit";
    EXPECT_EQ(run.ExitCode(), 0);
    EXPECT_EQ(platform.serial.WrittenText(), "ai0;");
  }
}

}  // namespace
}  // namespace vantrel::testing
