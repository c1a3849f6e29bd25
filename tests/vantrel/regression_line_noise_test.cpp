// Bytes from the transceiver that cannot begin a report are line noise: a
// stray byte or a flood of them starts no status update, never ends in the
// I/O Error box, and F10 still quits.
#include <cstdint>
#include <random>
#include <string>

#include "kenwood/frequency_text.h"
#include "tests/vantrel/fixture.h"

namespace vantrel::testing {
namespace {

class LineNoise : public VantrelScenario {
 protected:
  // The transceiver scripted by the test: waits until `command` has been
  // written (after what was answered before), then sends `bytes`.
  void AnswerWhenAsked(const std::string& command, const std::string& bytes) {
    ASSERT_TRUE(RunUntil([&] { return Written().find(command, answered_) != std::string::npos; }, 4000))
        << "no \"" << command << "\" after \"" << Written().substr(0, answered_) << "\"";
    answered_ = Written().find(command, answered_) + command.size();
    vp.serial.Inject(bytes);
  }
  // A status update's three exchanges on VFO A, channel 00 (the answers
  // as the fixture's transceiver gives them).
  void AnswerStatusReads(const std::string& before = "", const std::string& fb = "", std::int64_t faHz = 14195000) {
    AnswerWhenAsked("fa;", VfoAnswer('A', faHz));
    AnswerWhenAsked("fb;", fb.empty() ? VfoAnswer('B', 7050000) : fb);
    AnswerWhenAsked("mr0000;", before + MemoryAnswer(0, 0, 1830000, 3));
  }
  std::size_t answered_ = 0;
};

// Noise in front of an answer is dropped, a noise byte or a report cut
// short whose rest never comes (24 characters: with the 14 of the answer
// they look like a report that does not read); the answer is read from its
// end, as a report is resynchronised.
TEST_F(LineNoise, NoiseInFrontOfAnAnswerCostsNothing) {
  StartToMainScreen();
  SetSilent(true);
  const std::string cut = IfRecord(14195000, "+0000", '1', '0', "00", '2', '0', '0').substr(0, 24);
  std::int64_t hz = 14195000;
  for (const std::string& noise : {std::string("\xFF"), cut}) {
    SCOPED_TRACE(noise.size());
    hz += 10;
    ClearWritten();
    answered_ = 0;
    vp.serial.Inject(IfRecord(hz, "+0000", '0', '0', "00", '2', '0', '0'));
    AnswerStatusReads("", noise + VfoAnswer('B', 7050000), hz);
    RunFor(3500);
    EXPECT_FALSE(ScreenHas("I/O Error"));
    EXPECT_EQ(Text(3, 5, 13), kenwood::DisplayFrequency(hz) + " USB");
  }
}

// A report that comes during an exchange, cut in two around the answer,
// or with noise in front of it, is kept until it reads, and then shown.
TEST_F(LineNoise, AReportAroundAnExchangeIsKeptAndShown) {
  const std::string rit = IfRecord(14195000, "+0000", '1', '0', "00", '2', '0', '0');
  struct Case {
    const char* name;
    std::string afterFb, beforeMr;
  } cases[] = {
      {"cut in two", rit.substr(0, 20), rit.substr(20)},
      {"noise in front", "\xFF" + rit, ""},
  };
  StartToMainScreen();
  SetSilent(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearWritten();
    answered_ = 0;
    vp.serial.Inject(IfRecord(14195010, "+0000", '0', '0', "00", '2', '0', '0'));
    AnswerStatusReads(c.beforeMr, VfoAnswer('B', 7050000) + c.afterFb);
    AnswerStatusReads();  // the update of the kept report
    RunFor(1000);
    EXPECT_FALSE(ScreenHas("I/O Error"));
    EXPECT_EQ(Text(4, 8, 8), "VA + RIT");
    EXPECT_EQ(Text(7, 23, 19), "RX Increment..+0.00");
    // RIT off again for the next case.
    ClearWritten();
    answered_ = 0;
    vp.serial.Inject(IfRecord(14195000, "+0000", '0', '0', "00", '2', '0', '0'));
    AnswerStatusReads();
    RunFor(1000);
    EXPECT_EQ(Text(4, 8, 8), "   VA   ");
  }
}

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
