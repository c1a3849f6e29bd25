#include "sim/sim_link.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/testing/virtual_platform.h"
#include "kenwood/status_report.h"

namespace sim {
namespace {

// Collects everything a link sends up to `untilMs`, 1 ms at a time.
std::string DrainUntil(SimulatedLink& link, std::int64_t fromMs, std::int64_t untilMs) {
  std::string all;
  for (std::int64_t t = fromMs; t <= untilMs; ++t) all += link.Transmit(t);
  return all;
}

TEST(SimLinkTest, UnpacedAnswerIsDueAfterTheLatency) {
  SimulatedLink link(Model::kTs440, {.pace = false, .latencyMs = 5});
  link.Receive("fa;", 100);
  EXPECT_EQ(link.NextTransmitMs(), 105);
  EXPECT_EQ(link.Transmit(104), "");
  EXPECT_EQ(link.Transmit(105), "FA00014195000;");
  EXPECT_EQ(link.NextTransmitMs(), common::kNever);
  // A command without an answer schedules nothing.
  link.Receive("fn1;", 200);
  EXPECT_EQ(link.NextTransmitMs(), common::kNever);
}

TEST(SimLinkTest, PacedAnswerLeavesAtLineSpeed) {
  for (Model model : {Model::kTs440, Model::kTs940}) {
    SCOPED_TRACE(model == Model::kTs440 ? "TS-440S" : "TS-940S");
    const int bits = model == Model::kTs440 ? 10 : 11;
    const double charMs = bits * 1000.0 / 4800;
    SimulatedLink link(model, {.pace = true, .latencyMs = 5});
    EXPECT_DOUBLE_EQ(link.CharMs(), charMs);
    link.Receive("IF;", 0);
    // The ";" arrives after three characters; the first answer character
    // is complete one character time after the latency.
    const double ready = 3 * charMs + 5;
    EXPECT_EQ(link.NextTransmitMs(), static_cast<std::int64_t>(std::ceil(ready + charMs)));
    const double last = ready + 38 * charMs;  // 79.2 ms for 38 characters at 10 bits
    if (bits == 10) {
      EXPECT_NEAR(38 * charMs, 79.1667, 1e-3);
    }
    const auto lastMs = static_cast<std::int64_t>(std::ceil(last));
    std::string got = DrainUntil(link, 0, lastMs - 1);
    EXPECT_EQ(got.size(), 37u);
    EXPECT_EQ(link.NextTransmitMs(), lastMs);
    got += link.Transmit(lastMs);
    EXPECT_EQ(got.size(), 38u);
    EXPECT_EQ(got.substr(0, 2), "IF");
  }
}

TEST(SimLinkTest, PacedAnswersQueueBehindEachOther) {
  SimulatedLink link(Model::kTs940, {.pace = true, .latencyMs = 0});
  link.Receive("LK;HD;MS;IF;\r", 0);
  const double charMs = link.CharMs();
  // The four answers are back to back: 50 characters after the first ";".
  std::string got = DrainUntil(link, 0, 200);
  EXPECT_EQ(got.size(), 50u);
  SimulatedLink again(Model::kTs940, {.pace = true, .latencyMs = 0});
  again.Receive("LK;HD;MS;IF;\r", 0);
  const double end = std::max(12 * charMs, 3 * charMs + 50 * charMs);
  EXPECT_EQ(DrainUntil(again, 0, static_cast<std::int64_t>(std::ceil(end)) - 1).size(), 49u);
}

TEST(SimLinkTest, WorksBehindTheMemorySerialPort) {
  common::testing::VirtualClock clock;
  common::MemorySerialPort port(clock);
  auto link = MakeSimulatedLink(Model::kTs440, {});
  port.SetPeer(link.get());
  port.Open({"sim", 4800, 1});
  port.Write("if;");
  EXPECT_EQ(port.Waiting(), 0u);
  EXPECT_EQ(port.NextWakeMs(), clock.NowMs() + 5);
  ASSERT_NE(link->ts440(), nullptr);
  EXPECT_EQ(link->ts940(), nullptr);
}

// What a program writes is on its way for its line time; the port behind the
// link reports what has not arrived yet.
TEST(SimLinkTest, PacedLinkCountsTheCharactersStillOnTheirWay) {
  common::testing::VirtualClock clock;
  common::MemorySerialPort port(clock);
  SimulatedLink link(Model::kTs440, {.pace = true, .latencyMs = 5});
  port.SetPeer(&link);
  port.Open({"sim", 4800, 1});
  const std::string write(24, 'x');  // no command: nothing is answered
  port.Write(write);  // at 0 ms
  EXPECT_EQ(port.OutputPending(), 24u);
  // 2.083 ms a character: the k-th arrives at k x 2.083 ms, the last at 50 ms.
  struct Case {
    std::int64_t atMs;
    std::size_t unreceived;
  };
  for (const Case c : {Case{0, 24}, Case{2, 24}, Case{3, 23}, Case{25, 12}, Case{49, 1}, Case{50, 0},
                       Case{60, 0}}) {
    SCOPED_TRACE(c.atMs);
    EXPECT_EQ(link.Unreceived(c.atMs), c.unreceived);
  }
  // A second write queues behind what is still on its way.
  link.Receive(write, 25);  // 12 characters of the first are left
  EXPECT_EQ(link.Unreceived(25), 36u);

  SimulatedLink unpaced(Model::kTs440, {.pace = false});
  unpaced.Receive(write, 0);
  EXPECT_EQ(unpaced.Unreceived(0), 0u) << "an unpaced link takes everything at once";
}

// A program that waits through the clock sees a paced answer complete exactly
// at its due time.
TEST(SimLinkTest, WaitingProgramWakesWhenThePacedAnswerIsComplete) {
  common::testing::VirtualPlatform vp;
  SimulatedLink link(Model::kTs440, {.pace = true, .latencyMs = 5});
  vp.serial.SetPeer(&link);
  std::int64_t doneAt = -1;
  std::string answer;
  common::testing::ProgramRunner runner(vp, [&] {
    vp.serial.Open({"sim", 4800, 1});
    vp.serial.Write("if;");
    while (vp.serial.Waiting() < 38) vp.clock.WaitUntil(vp.clock.NowMs() + 3000);
    doneAt = vp.clock.NowMs();
    answer = vp.serial.Read(38);
    return 0;
  });
  runner.RunFor(500);
  ASSERT_TRUE(runner.Finished());
  // ";" in after 3 x 2.083 ms, 5 ms latency, 38 x 2.083 ms out: 90.4 ms.
  EXPECT_EQ(doneAt, 91);
  EXPECT_EQ(answer, link.ts440()->IfRecord());
}

TEST(SimLinkTest, Faults) {
  auto make = [](const Faults& f) {
    auto link = std::make_unique<SimulatedLink>(Model::kTs440, LinkOptions{});
    link->SetFaults(f);
    return link;
  };
  {
    auto link = make({.silent = true});
    link->Receive("fa;FA00007000000;", 0);
    EXPECT_EQ(DrainUntil(*link, 0, 50), "");
    EXPECT_EQ(link->ts440()->state().vfoAFreq, 14195000);  // switched off: ignores input
    EXPECT_EQ(link->NextTransmitMs(), common::kNever);
  }
  {
    auto link = make({.cutAnswersTo = 37});
    link->Receive("if;", 0);
    EXPECT_EQ(DrainUntil(*link, 0, 50).size(), 37u);
  }
  {
    auto link = make({.garbleRate = 1.0});
    link->Receive("fa;", 0);
    std::string got = DrainUntil(*link, 0, 50);
    ASSERT_EQ(got.size(), 14u);
    std::string clean = "FA00014195000;";
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NE(got[i], clean[i]) << i;
  }
  {
    auto link = make({.unsolicitedEveryMs = 100});
    link->Transmit(0);
    EXPECT_EQ(link->NextTransmitMs(), 100);
    std::string got = DrainUntil(*link, 0, 350);
    EXPECT_EQ(got, link->ts440()->IfRecord() + link->ts440()->IfRecord() + link->ts440()->IfRecord());
  }
  {
    auto link = make({.modemLinesOff = true, .lineErrors = true, .gone = true});
    EXPECT_FALSE(link->ModemLinesOn(0));
    EXPECT_TRUE(link->DeviceGone(0));
    link->SetFaults({.lineErrors = true});
    EXPECT_FALSE(link->TakeLineError(0));
    link->Receive("fa;", 0);
    link->Transmit(10);
    EXPECT_TRUE(link->TakeLineError(10));
    EXPECT_FALSE(link->TakeLineError(10));
  }
}

TEST(SimLinkTest, GarbleIsDeterministicForASeed) {
  auto run = [](std::uint32_t seed) {
    SimulatedLink link(Model::kTs940, {.seed = seed});
    link.SetFaults({.garbleRate = 0.3});
    link.Receive("IF;FA;FB;", 0);
    return DrainUntil(link, 0, 20);
  };
  EXPECT_EQ(run(7), run(7));
  EXPECT_NE(run(7), run(8));
}

TEST(SimLinkTest, DemoMotionTurnsTheKnobAndReports) {
  auto run = [](std::uint32_t seed) {
    SimulatedLink link(Model::kTs440, {.demoMotion = true, .seed = seed});
    link.Receive("ai1;", 0);
    std::string all;
    std::int64_t t = 0;
    // Follow NextTransmitMs as a waiting program would.
    for (int i = 0; i < 200 && t < 30000; ++i) {
      t = std::max<std::int64_t>(t, std::min<std::int64_t>(link.NextTransmitMs(), 30000));
      all += link.Transmit(t);
    }
    return std::make_pair(all, link.ts440()->state().vfoAFreq);
  };
  auto [reports, freq] = run(3);
  EXPECT_GT(reports.size(), 38u * 4);
  EXPECT_EQ(reports.size() % 38, 0u);
  EXPECT_NE(freq, 14195000);
  EXPECT_LT(std::abs(freq - 14195000), 20000);  // slow: a few kHz at most
  EXPECT_EQ(run(3), run(3));
}

TEST(SimLinkTest, ScansMoveWithTimeOnTheTs940) {
  SimulatedLink link(Model::kTs940, {});
  link.Receive("FA00014100000;SC1;\r", 0);
  link.Transmit(1000);
  EXPECT_EQ(link.ts940()->state().vfoAFreq, 14100000 + 10 * Ts940::kProgramScanStepHz);
}

TEST(SimLinkTest, KnobReportsThroughTheLink) {
  SimulatedLink link(Model::kTs440, {});
  link.Receive("ai1;", 0);
  DrainUntil(link, 0, 10);
  link.Transmit(500);
  link.Knob(1);
  EXPECT_EQ(link.NextTransmitMs(), 500);
  auto report = kenwood::IfReport::Parse(link.Transmit(500));
  ASSERT_TRUE(report);
  EXPECT_EQ(report->frequencyHz, 14195010);
}

}  // namespace
}  // namespace sim
