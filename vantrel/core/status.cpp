// StatusUpdate: the transceiver's own report and the answers it leads to
// ("fa;", "fb;", the current memory channel) go into the radio model; the
// status display then rebuilds what changed and is drawn from the model.
#include "kenwood/messages.h"
#include "vantrel/core/commands.h"
#include "vantrel/core/program.h"
#include "vantrel/ui/status_display.h"

namespace vantrel {

void Vantrel::StatusUpdate(bool draw) {
  statusOwed_.reset();
  HoldKeyTrapsForStatus();
  const std::optional<kenwood::IfReport> report = link_.AwaitReport();
  if (!report) return;  // line noise, no report
  TakeStatus(*report, draw);
}

void Vantrel::ReadBack(bool draw, bool onlyWhenChanged) {
  statusOwed_.reset();
  HoldKeyTrapsForStatus();
  const kenwood::IfReport status = link_.Ask<kenwood::IfReport>("if;");
  // The VFO not in use changes only by a command: a report like the last
  // one leaves nothing to read.
  if (onlyWhenChanged && model_.lastReport == status) return;
  TakeStatus(status, draw);
}

void Vantrel::TakeStatus(const kenwood::IfReport& status, bool draw) {
  const RadioModel::Change change = model_.TakeReport(status);
  // The report holds the frequency in use: the server's sets that it shows
  // done are answered now, before the other answers are read.
  if (const auto inUse = model_.VfoInUse()) model_.vfoState(*inUse).hz = status.frequencyHz;
  if (linkLive_) {
    PublishModel();
    FinishShownSets();
  }
  ReadStatus({status, change, 0}, draw);
}

void Vantrel::ResumeStatusUpdate(bool draw) {
  if (!statusOwed_) return;
  const OwedStatus owed = *statusOwed_;
  statusOwed_.reset();
  HoldKeyTrapsForStatus();
  ReadStatus(owed, draw);
}

void Vantrel::HoldKeyTrapsForStatus() {
  link_.SetSerialTrap(common::TrapState::kOff);
  // Keys pressed while the update runs are trapped and served by the main
  // loop's next pass, in trap order; none is typed as its label and lost.
  for (int n = 1; n <= common::trap::kCount; ++n) keyboard_.SetTrap(n, common::TrapState::kHeld);
}

void Vantrel::ReadStatus(OwedStatus update, bool draw) {
  // The answers are read one exchange at a time; a key waiting before the
  // next one is served first, and the rest is read in a later pass (not
  // while LOG or CNTL has the keyboard, `draw` false).
  constexpr int kSteps = 4;  // "fa;", "fb;", the channel's two halves
  for (; update.step < kSteps; ++update.step) {
    if (draw && OperatorKeyWaiting()) {
      statusOwed_ = update;
      return;
    }
    if (update.step < 2) {
      // VFO A and VFO B: a line is rebuilt when its answer changed, and the
      // line of the VFO in use also when the report brought a new mode.
      const kenwood::Vfo vfo = update.step == 0 ? kenwood::Vfo::kA : kenwood::Vfo::kB;
      const auto answer = link_.Ask<kenwood::VfoFrequency>(VfoReadCommand(vfo));
      VfoState& state = model_.vfoState(vfo);
      state.hz = answer.hz;
      display_.ShowVfo(static_cast<std::size_t>(vfo), answer, state.mode,
                       update.change.mode && model_.VfoInUse() == vfo);
      continue;
    }
    // The current memory channel, and its transmit half for channels 90-99.
    const int channel = update.report.memoryChannel;
    const kenwood::MemoryHalf half = update.step == 2 ? kenwood::MemoryHalf::kReceive : kenwood::MemoryHalf::kTransmit;
    auto& known = model_.channelHalves[static_cast<std::size_t>(half)];
    if (half == kenwood::MemoryHalf::kTransmit && !model_.ChannelHasTransmitHalf()) {
      known.reset();
      break;
    }
    known = link_.Ask<kenwood::MemoryRecord>(MemoryReadCommand(half, channel));
    display_.ShowMemory(half, channel, *known);
  }

  display_.ChooseLayout(model_);
  linkLive_ = true;
  PublishModel();
  FinishShownSets();
  if (draw) {
    ShowStatus(p_.screen, model_, display_);
    ShowTransmitSign();
  }
}

void Vantrel::ShowOwnChange() {
  display_.ChooseLayout(model_);
  PublishModel();
  if (externalRunning_ || !model_.StatusReceived()) return;
  const int row = p_.screen.CursorRow();
  const int column = p_.screen.CursorCol();
  ShowStatus(p_.screen, model_, display_);
  p_.screen.Locate(row, column);
}

}  // namespace vantrel
