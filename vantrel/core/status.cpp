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
  OwedStatus update;
  update.stage = OwedStatus::Stage::kReport;
  ReadStatus(update, draw);
}

bool Vantrel::ReadBack(bool draw, bool onlyWhenChanged, std::optional<std::int64_t> setsDueByMs) {
  statusOwed_.reset();
  HoldKeyTrapsForStatus();
  OwedStatus update;
  update.stage = OwedStatus::Stage::kReadBack;
  update.onlyWhenChanged = onlyWhenChanged;
  update.setsDueByMs = setsDueByMs;
  return ReadStatus(update, draw);
}

bool Vantrel::TakeStatus(const kenwood::IfReport& status, bool draw, std::optional<std::int64_t> setsDueByMs) {
  const RadioModel::Change change = model_.TakeReport(status);
  // The report holds the frequency in use: the server's sets that it shows
  // done are answered now, before the other answers are read.
  if (const auto inUse = model_.VfoInUse()) model_.vfoState(*inUse).hz = status.frequencyHz;
  if (linkLive_) {
    PublishModel();
    FinishShownSets();
  }
  OwedStatus update;
  update.report = status;
  update.change = change;
  update.setsDueByMs = setsDueByMs;
  return ReadStatus(update, draw);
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

bool Vantrel::StatusGivesWay(bool draw) {
  // Not while LOG or CNTL has the keyboard (`draw` false): no key is served.
  if (!draw || !OperatorKeyWaiting()) return false;
  // Keys typed without a pause (a held cursor key) put the status off for
  // a while only: the server's clients are still told what the transceiver
  // does, and the sets they wait for are answered.
  const std::int64_t now = p_.clock.NowMs();
  if (!statusPutOffSinceMs_) statusPutOffSinceMs_ = now;
  return now - *statusPutOffSinceMs_ < kStatusPutOffMs;
}

std::optional<std::string> Vantrel::StatusAnswer(OwedStatus& update, std::string_view command, std::size_t length,
                                                 bool draw) {
  const std::function<bool()> giveWay = [&] { return StatusGivesWay(draw); };
  for (;;) {
    if (!update.asked) {
      if (giveWay()) break;
      link_.Query(command, length);
      update.asked = true;
    }
    Link::QueryOutcome outcome = link_.AwaitAnswer(giveWay);
    if (outcome.kind == Link::QueryOutcome::kGaveWay) break;
    update.asked = false;
    if (outcome.kind == Link::QueryOutcome::kAnswered) return std::move(outcome.answer);
    // A command went out after the query: its answer may be older than the
    // state the command made, so the transceiver is asked again.
  }
  statusOwed_ = update;
  return std::nullopt;
}

bool Vantrel::ReadStatus(OwedStatus update, bool draw) {
  using Stage = OwedStatus::Stage;
  if (update.stage == Stage::kReport) {
    const std::function<bool()> giveWay = [&] { return StatusGivesWay(draw); };
    bool gaveWay = false;
    const std::optional<kenwood::IfReport> report = link_.AwaitReport(giveWay, &gaveWay);
    if (gaveWay) {
      // The rest of the report stays at the port for the owed update.
      statusOwed_ = update;
      return false;
    }
    if (!report) {  // line noise, no report
      statusPutOffSinceMs_.reset();
      return true;
    }
    return TakeStatus(*report, draw);
  }
  if (update.stage == Stage::kReadBack) {
    const auto answer = StatusAnswer(update, "if;", kenwood::IfReport::kLength, draw);
    if (!answer) return false;
    const kenwood::IfReport status = *kenwood::IfReport::Parse(*answer);
    // The VFO not in use changes only by a command: a report like the last
    // one leaves nothing to read.
    if (update.onlyWhenChanged && model_.lastReport == status) {
      statusPutOffSinceMs_.reset();
      return true;
    }
    return TakeStatus(status, draw, update.setsDueByMs);
  }

  // The answers are read one exchange at a time; a key waiting before the
  // next one, or typed while its answer arrives, is served first, and the
  // rest is read in a later pass.
  constexpr int kSteps = 4;  // "fa;", "fb;", the channel's two halves
  for (; update.step < kSteps; ++update.step) {
    if (update.step < 2) {
      // VFO A and VFO B: a line is rebuilt when its answer changed, and the
      // line of the VFO in use also when the report brought a new mode.
      const kenwood::Vfo vfo = update.step == 0 ? kenwood::Vfo::kA : kenwood::Vfo::kB;
      const auto text = StatusAnswer(update, VfoReadCommand(vfo), kenwood::VfoFrequency::kLength, draw);
      if (!text) return false;
      const auto answer = *kenwood::VfoFrequency::Parse(*text);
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
    const auto text = StatusAnswer(update, MemoryReadCommand(half, channel), kenwood::MemoryRecord::kLength, draw);
    if (!text) return false;
    known = *kenwood::MemoryRecord::Parse(*text);
    display_.ShowMemory(half, channel, *known);
  }

  statusPutOffSinceMs_.reset();
  display_.ChooseLayout(model_);
  linkLive_ = true;
  PublishModel();
  FinishShownSets();
  if (update.setsDueByMs) {
    const std::int64_t due = *update.setsDueByMs;
    FinishAwaitedSets([&](const AwaitedSet& set) { return set.deadlineMs <= due; }, hamlib_net::RigError::kOk);
  }
  if (draw) {
    ShowStatus(p_.screen, model_, display_);
    ShowTransmitSign();
  }
  return true;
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
