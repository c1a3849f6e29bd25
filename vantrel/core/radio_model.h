// What vantrel knows of the TS-440S, decoded once from the transceiver's
// reports and answers. The status display draws from it, the operations
// build their commands from it, and any other reader (a network server)
// can answer from it: it holds no text of the wire and nothing of the screen.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "kenwood/messages.h"
#include "kenwood/mode.h"
#include "kenwood/status_report.h"

namespace vantrel {

struct VfoState {
  // The last "fa;"/"fb;" answer of this start; none before the first.
  std::optional<std::int64_t> hz;
  // Learned at the start, then from the reports while the VFO is in use,
  // and set by MODE and COPY when they change the VFO that is not in use.
  kenwood::Mode mode = kenwood::Mode::kNone;
};

struct RadioModel {
  // The status the program works from: the latest IF report (the start-up's
  // own read, then each status update's), with the offset and the RIT and
  // XIT switches as the program itself last set them, until the next report.
  std::optional<kenwood::IfReport> status;
  // The report of the latest status update, as received (a restart keeps
  // it). Change detection, the current memory channel and the switches that
  // the VFO steps go by come from it.
  std::optional<kenwood::IfReport> lastReport;
  // The VFO last in use; memory mode keeps it.
  kenwood::Vfo lastVfo = kenwood::Vfo::kA;
  // Split as the program goes by it: learned at the start, then taken from
  // every report on a VFO; memory mode keeps it, or what SELECT S sent.
  bool split = false;
  std::array<VfoState, 2> vfo;  // by kenwood::Vfo
  // The halves of the current memory channel as last read, by
  // kenwood::MemoryHalf; the transmit half only for channels 90-99.
  std::array<std::optional<kenwood::MemoryRecord>, 2> channelHalves;

  // What a report changed against the last one.
  struct Change {
    bool mode = false;   // the mode digit (always, for the first report)
    bool split = false;  // the split digit (likewise)
  };
  // A status update's report: the status, the last report, split, the VFO
  // last in use, and the mode of the VFO in use when it changed.
  Change TakeReport(const kenwood::IfReport& report);

  bool StatusReceived() const { return lastReport.has_value(); }
  kenwood::Function function() const { return status ? status->function : kenwood::Function::kVfoA; }
  // The VFO in use; none in memory mode.
  std::optional<kenwood::Vfo> VfoInUse() const;
  // The current memory channel (00-99) of the latest status update.
  std::optional<int> memoryChannel() const;
  // The current channel has a transmit half of its own (channels 90-99).
  bool ChannelHasTransmitHalf() const;
  int offsetHz() const { return status ? status->offsetHz : 0; }
  bool rit() const { return status && status->rit; }
  bool xit() const { return status && status->xit; }
  VfoState& vfoState(kenwood::Vfo v) { return vfo[static_cast<std::size_t>(v)]; }
  const VfoState& vfoState(kenwood::Vfo v) const { return vfo[static_cast<std::size_t>(v)]; }
  // The status, made up of defaults before the first report, for the
  // program's own changes.
  kenwood::IfReport& EditableStatus();
};

// The memory channels with a transmit half of their own start here.
inline constexpr int kFirstSplitChannel = 90;

}  // namespace vantrel
