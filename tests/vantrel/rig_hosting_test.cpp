// What the network server is shown of the radio model: the VFO or memory
// in use, split and the transmit side (on a VFO the other VFO, in memory
// mode the channel's own transmit half), and when a set counts as done.
#include "vantrel/core/rig_hosting.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

using hamlib_net::Channel;
using hamlib_net::Mode;
using hamlib_net::Vfo;

// VFO A 14.195 USB, VFO B 7.050 LSB; the current channel 14.200 CW with,
// for channels 90-99, a transmit half 14.250 CW.
RadioModel Model(kenwood::Function function, bool split, int channel) {
  RadioModel m;
  kenwood::IfReport report{.offsetHz = 120, .rit = true, .memoryChannel = channel, .transmitting = true,
                           .mode = kenwood::Mode::kUsb, .function = function, .split = split};
  m.TakeReport(report);
  m.vfo[0] = {14'195'000, kenwood::Mode::kUsb};
  m.vfo[1] = {7'050'000, kenwood::Mode::kLsb};
  m.channelHalves[0] = kenwood::MemoryRecord{.channel = {0, channel}, .hz = 14'200'000, .mode = kenwood::Mode::kCw};
  if (channel >= kFirstSplitChannel) {
    m.channelHalves[1] = kenwood::MemoryRecord{
        .half = kenwood::MemoryHalf::kTransmit, .channel = {1, channel}, .hz = 14'250'000, .mode = kenwood::Mode::kCw};
  }
  return m;
}

TEST(RigHosting, TheSnapshotOfEachFunction) {
  struct Row {
    const char* name;
    kenwood::Function function;
    bool split;
    int channel;
    Vfo inUse;
    bool shownSplit;
    Vfo transmitVfo;
    Channel receive, transmit;
  } rows[] = {
      {"VFO A", kenwood::Function::kVfoA, false, 5, Vfo::kA, false, Vfo::kA, {14'195'000, Mode::kUsb},
       {14'195'000, Mode::kUsb}},
      {"VFO B, split", kenwood::Function::kVfoB, true, 5, Vfo::kB, true, Vfo::kA, {7'050'000, Mode::kLsb},
       {14'195'000, Mode::kUsb}},
      // The report's split digit is of the VFOs: in memory mode the channel decides.
      {"memory 05", kenwood::Function::kMemory, true, 5, Vfo::kMemory, false, Vfo::kMemory,
       {14'200'000, Mode::kCw}, {14'200'000, Mode::kCw}},
      {"memory 95", kenwood::Function::kMemory, false, 95, Vfo::kMemory, true, Vfo::kMemory,
       {14'200'000, Mode::kCw}, {14'250'000, Mode::kCw}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const hamlib_net::RadioSnapshot r = SnapshotOf(Model(row.function, row.split, row.channel));
    EXPECT_TRUE(r.statusKnown);
    EXPECT_EQ(r.inUse, row.inUse);
    EXPECT_EQ(r.split, row.shownSplit);
    EXPECT_EQ(r.TransmitVfo(), row.transmitVfo);
    EXPECT_EQ(r.Receive(), row.receive);
    EXPECT_EQ(r.Transmit(), row.transmit);
    EXPECT_EQ(r.memoryChannel, row.channel);
    EXPECT_TRUE(r.rit && !r.xit && r.transmitting);
    EXPECT_EQ(r.offsetHz, 120);
  }

  // Nothing is made up before a report and both VFO answers.
  RadioModel fresh = Model(kenwood::Function::kVfoA, false, 5);
  fresh.vfo[1].hz.reset();
  EXPECT_FALSE(SnapshotOf(fresh).statusKnown);
  EXPECT_FALSE(SnapshotOf(RadioModel{}).statusKnown);
}

TEST(RigHosting, ASetCountsAsDoneWhenTheSnapshotShowsIt) {
  const hamlib_net::RadioSnapshot r = SnapshotOf(Model(kenwood::Function::kVfoB, true, 5));
  namespace net = hamlib_net;
  struct Row {
    net::SetRequest request;
    bool shown;
  } rows[] = {
      {net::SetFrequency{7'050'000}, true},   {net::SetFrequency{7'050'010}, false},
      {net::SetMode{Mode::kLsb}, true},       {net::SetMode{Mode::kUsb}, false},
      {net::SelectVfo{Vfo::kB}, true},        {net::SelectVfo{Vfo::kMemory}, false},
      {net::SetPtt{true}, true},              {net::SetPtt{false}, false},
      {net::SetSplit{true, Vfo::kA}, true},   {net::SetSplit{false, Vfo::kA}, false},
      {net::SetSplitFrequency{14'195'000}, true}, {net::SetSplitMode{Mode::kCw}, false},
      // The offset goes in steps of 10 Hz: 115 Hz is shown as 120.
      {net::SetRit{115}, true},               {net::SetRit{0}, false},
      {net::SetXit{0}, true},                 {net::SetXit{120}, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Shows(r, row.request), row.shown) << net::Describe(row.request);
  }
  EXPECT_FALSE(Shows(hamlib_net::RadioSnapshot{}, net::SetXit{0})) << "no status, nothing shown";
}

}  // namespace
}  // namespace vantrel
