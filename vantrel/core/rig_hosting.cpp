// The network server's side of vantrel: the model published after each
// status update, set requests carried out through the command paths of the
// keys at the idle points of the link, and the unkey before the program
// ends.
#include "vantrel/core/rig_hosting.h"

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

#include "common/crash_unkey.h"
#include "hamlib_net/kenwood_names.h"
#include "vantrel/core/commands.h"
#include "vantrel/core/program.h"

namespace vantrel {

namespace {

using hamlib_net::RigError;
using hamlib_net::ToHamlib;
using hamlib_net::ToKenwood;
using kenwood::OtherVfo;

// How long a set waits for the transceiver's report of it before the
// transceiver is asked (it may round a value, and some sets bring no
// report). A set that changes nothing is answered at once.
constexpr std::int64_t kReportWaitMs = 100;

hamlib_net::Channel ChannelOf(const std::optional<kenwood::MemoryRecord>& record) {
  if (!record) return {};
  return {record->hz, ToHamlib(record->mode)};
}

}  // namespace

hamlib_net::RadioSnapshot SnapshotOf(const RadioModel& model) {
  hamlib_net::RadioSnapshot r;
  const VfoState& a = model.vfoState(kenwood::Vfo::kA);
  const VfoState& b = model.vfoState(kenwood::Vfo::kB);
  // A status update's report has set the status as well.
  if (!model.StatusReceived() || !a.hz || !b.hz) return r;
  const kenwood::IfReport& status = *model.status;
  r.statusKnown = true;
  r.vfoA = {*a.hz, ToHamlib(a.mode)};
  r.vfoB = {*b.hz, ToHamlib(b.mode)};
  r.memoryChannel = model.memoryChannel().value_or(0);
  r.memory = ChannelOf(model.channelHalves[0]);
  r.memoryTx = model.ChannelHasTransmitHalf() ? ChannelOf(model.channelHalves[1]) : r.memory;
  if (const auto inUse = model.VfoInUse()) {
    r.inUse = ToHamlib(*inUse);
    r.split = status.split;
    r.txVfo = ToHamlib(OtherVfo(*inUse));
  } else {
    r.inUse = hamlib_net::Vfo::kMemory;
    r.split = model.ChannelHasTransmitHalf();
    r.txVfo = hamlib_net::Vfo::kMemory;
  }
  r.rit = status.rit;
  r.xit = status.xit;
  r.offsetHz = status.offsetHz;
  r.transmitting = status.transmitting;
  return r;
}

bool Shows(const hamlib_net::RadioSnapshot& r, const hamlib_net::SetRequest& request) {
  namespace net = hamlib_net;
  // An offset set on goes in steps of 10 Hz.
  auto offsetShown = [&](int hz, bool on) { return hz == 0 ? !on : on && r.offsetHz == std::lround(hz / 10.0) * 10; };
  if (!r.statusKnown) return false;
  if (const auto* s = std::get_if<net::SetFrequency>(&request)) return r.Receive().hz == s->hz;
  if (const auto* s = std::get_if<net::SetMode>(&request)) return r.Receive().mode == s->mode;
  if (const auto* s = std::get_if<net::SelectVfo>(&request)) return r.inUse == s->vfo;
  if (const auto* s = std::get_if<net::SetPtt>(&request)) return r.transmitting == s->on;
  if (const auto* s = std::get_if<net::SetSplit>(&request)) return r.split == s->on;
  if (const auto* s = std::get_if<net::SetSplitFrequency>(&request)) return r.Transmit().hz == s->hz;
  if (const auto* s = std::get_if<net::SetSplitMode>(&request)) return r.Transmit().mode == s->mode;
  if (const auto* s = std::get_if<net::SetVfoFrequency>(&request)) {
    return (s->vfo == net::Vfo::kA ? r.vfoA : r.vfoB).hz == s->hz;
  }
  if (const auto* s = std::get_if<net::SetVfoMode>(&request)) {
    return (s->vfo == net::Vfo::kA ? r.vfoA : r.vfoB).mode == s->mode;
  }
  if (const auto* s = std::get_if<net::SetRit>(&request)) return offsetShown(s->hz, r.rit);
  if (const auto* s = std::get_if<net::SetXit>(&request)) return offsetShown(s->hz, r.xit);
  return true;
}

void Vantrel::Publish(const RadioModel& model) {
  if (options_.server == nullptr) return;
  options_.server->Publish(linkLive_ ? SnapshotOf(model) : hamlib_net::RadioSnapshot{});
}

void Vantrel::LinkLost() {
  linkLive_ = false;
  statusOwed_.reset();
  statusPutOffSinceMs_.reset();
  PublishModel();
  FinishAwaitedSets([](const AwaitedSet&) { return true; }, RigError::kIo);
}

void Vantrel::CarryOutSetRequests(bool reportsOn, bool keysFirst) {
  hamlib_net::RigServer* server = options_.server;
  if (server == nullptr || !server->HasRequest()) return;
  std::vector<std::uint64_t> done;  // carried out while the reports are off
  // A key waiting goes first: the rest of the sets wait for the next idle
  // point. In the main loop a set also waits until the last one has left on
  // the line, so that a key pressed meanwhile is not queued behind a row of
  // them.
  const auto lineBusy = [&] { return reportsOn && p_.clock.NowMs() < link_.LineFreeAtMs(); };
  while (!(keysFirst && (OperatorKeyWaiting() || lineBusy()))) {
    const auto taken = server->TakeRequest();
    if (!taken) break;
    // What the model shows already needs no report, and none comes: such a
    // set still goes out, and is answered at once. (Not while other sets
    // wait for theirs, which may change it yet.)
    const bool unchanged = linkLive_ && awaitedSets_.empty() && Shows(SnapshotOf(model_), taken->request);
    const RigError result = CarryOut(taken->request);
    if (result != RigError::kOk) {
      server->Finish(taken->id, result);
    } else if (unchanged) {
      server->Finish(taken->id, RigError::kOk);
    } else if (reportsOn) {
      awaitedSets_.push_back({taken->id, taken->request, p_.clock.NowMs() + kReportWaitMs});
    } else {
      done.push_back(taken->id);
    }
  }
  if (done.empty()) {
    // The program's own changes of the status (offset, RIT, XIT, a mode)
    // show at once, as on the screen.
    PublishModel();
    return;
  }
  // No report comes while a pull-down is open: the transceiver is asked.
  try {
    PublishAsked();
  } catch (const LinkFailure&) {
    for (const std::uint64_t id : done) server->Finish(id, RigError::kIo);
    throw;
  }
  for (const std::uint64_t id : done) server->Finish(id, RigError::kOk);
}

bool Vantrel::OperatorKeyWaiting() {
  if (keyboard_.KeyWaiting()) return true;
  for (int n = 1; n <= common::trap::kCount; ++n) {
    if (keyboard_.Pending(n)) return true;
  }
  return false;
}

void Vantrel::PublishAsked() {
  // A copy of the model takes the answers: the model (but for the function
  // in use), and the screen drawn from it, wait for the report that follows
  // when the pull-down closes.
  RadioModel asked = model_;
  asked.TakeReport(SendCommand<kenwood::IfReport>("if;"));
  // The function in force is the transceiver's now: an operation that
  // goes back to "the function it started from" goes back to this one.
  model_.EditableStatus().function = asked.function();
  model_.lastVfo = asked.lastVfo;
  for (const kenwood::Vfo vfo : {kenwood::Vfo::kA, kenwood::Vfo::kB}) {
    asked.vfoState(vfo).hz = SendCommand<kenwood::VfoFrequency>(VfoReadCommand(vfo)).hz;
  }
  // Before the main screen is drawn nothing shows the model: it takes them.
  if (startWaits_) model_ = asked;
  Publish(asked);
}

void Vantrel::FinishShownSets() {
  if (options_.server == nullptr || awaitedSets_.empty()) return;
  const hamlib_net::RadioSnapshot radio = SnapshotOf(model_);
  FinishAwaitedSets([&](const AwaitedSet& set) { return Shows(radio, set.request); }, RigError::kOk);
}

void Vantrel::FinishOverdueSets(bool draw) {
  // An update that gave way to a key answers the sets it shows when it
  // ends; the sets still overdue then are asked for at the next pass.
  if (statusOwed_) return;
  const std::int64_t now = p_.clock.NowMs();
  const bool overdue = std::ranges::any_of(awaitedSets_, [&](const AwaitedSet& set) { return set.deadlineMs <= now; });
  if (!overdue) return;
  // The answer says what the transceiver made of the set: it is asked. With
  // its reports off (a pull-down open) the model waits for the report that
  // follows; the server is shown the answers. A read-back that gives way to
  // a key answers the sets overdue now when it ends.
  if (operationOpen_ || startWaits_) {
    PublishAsked();
  } else if (!ReadBack(draw, false, now)) {
    return;
  }
  FinishAwaitedSets([&](const AwaitedSet& set) { return set.deadlineMs <= now; }, RigError::kOk);
}

void Vantrel::FinishAwaitedSets(const std::function<bool(const AwaitedSet&)>& done, RigError result) {
  if (options_.server == nullptr || awaitedSets_.empty()) return;
  std::erase_if(awaitedSets_, [&](const AwaitedSet& set) {
    if (!done(set)) return false;
    options_.server->Finish(set.id, result);
    return true;
  });
}

std::int64_t Vantrel::NextSetDeadline() const {
  std::int64_t next = common::kNever;
  for (const AwaitedSet& set : awaitedSets_) next = std::min(next, set.deadlineMs);
  return next;
}

RigError Vantrel::CarryOut(const hamlib_net::SetRequest& request) {
  namespace net = hamlib_net;
  const std::optional<kenwood::Vfo> inUse = model_.VfoInUse();
  // The VFO a transmit-side set goes to: the other one while split is on.
  const bool split = model_.status && model_.status->split;
  auto transmitVfo = [&] { return split ? OtherVfo(*inUse) : *inUse; };
  // A step of the offset as INCR takes one: rounded to 10 Hz.
  auto setOffset = [&](int hz, bool rit) {
    const bool other = rit ? model_.xit() : model_.rit();
    if (hz == 0) {
      rit ? SetRit(false) : SetXit(false);
      if (!other) ClearOffset();  // the other switch keeps the offset it uses
      return;
    }
    const long target = std::lround(hz / 10.0);
    if (target * 10 != model_.offsetHz()) {
      // The transceiver's reports are off while the offset steps, as under
      // INCR's pull-down: each step brings a report, longer than the step,
      // and a long run of them would hold the line past the link's guard.
      const bool reportsOn = !operationOpen_ && !startWaits_;
      if (reportsOn) SendPlain("ai0;");
      StepOffsetTo(target);
      if (reportsOn) SendPlain("ai1;");
    }
    rit ? SetRit(true) : SetXit(true);
  };

  if (const auto* s = std::get_if<net::SetFrequency>(&request)) {
    if (!inUse) return RigError::kVfo;
    SetVfoFrequency(*inUse, s->hz);
  } else if (const auto* s = std::get_if<net::SetMode>(&request)) {
    if (!inUse) return RigError::kVfo;
    SetVfoMode(*inUse, ToKenwood(s->mode));
  } else if (const auto* s = std::get_if<net::SelectVfo>(&request)) {
    SelectFunction(s->vfo == net::Vfo::kA   ? kenwood::Function::kVfoA
                   : s->vfo == net::Vfo::kB ? kenwood::Function::kVfoB
                                            : kenwood::Function::kMemory);
  } else if (const auto* s = std::get_if<net::SetPtt>(&request)) {
    if (s->on) common::NoteKeyed("RX;");
    SendPlain(s->on ? "TX;" : "RX;");
    if (!s->on) common::NoteUnkeyed();
  } else if (const auto* s = std::get_if<net::SetSplit>(&request)) {
    if (!inUse) return RigError::kVfo;
    // The TS-440S transmits on the other VFO while split is on.
    if (s->on && s->txVfo != ToHamlib(OtherVfo(*inUse))) return RigError::kRejected;
    SetSplit(s->on);
  } else if (const auto* s = std::get_if<net::SetSplitFrequency>(&request)) {
    if (!inUse) return RigError::kVfo;
    SetVfoFrequency(transmitVfo(), s->hz);
  } else if (const auto* s = std::get_if<net::SetSplitMode>(&request)) {
    if (!inUse) return RigError::kVfo;
    SetVfoMode(transmitVfo(), ToKenwood(s->mode));
  } else if (const auto* s = std::get_if<net::SetVfoFrequency>(&request)) {
    // "FA"/"FB" reach either VFO: the one in use stays.
    if (!inUse) return RigError::kVfo;
    SetVfoFrequency(ToKenwood(s->vfo), s->hz);
  } else if (const auto* s = std::get_if<net::SetVfoMode>(&request)) {
    if (!inUse) return RigError::kVfo;
    SetVfoMode(ToKenwood(s->vfo), ToKenwood(s->mode));
  } else if (const auto* s = std::get_if<net::SetRit>(&request)) {
    setOffset(s->hz, true);
  } else if (const auto* s = std::get_if<net::SetXit>(&request)) {
    setOffset(s->hz, false);
  }
  return RigError::kOk;
}

void Vantrel::ShowServerNotices() {
  if (options_.server == nullptr) return;
  const std::vector<std::string> notices = options_.server->TakeNotices();
  if (!notices.empty()) {
    serverNotice_ = notices.back();
    serverNotice_.resize(hamlib_net::RigServer::kNoticeWidth, ' ');
    p_.screen.Beep();
  }
  // Row 8 is free with three labelled lines; a status redraw blanks it (the
  // time-out's own unkey brings one at once), so the notice is drawn again.
  if (serverNotice_.empty() || externalRunning_ || display_.LabelledLines() != 3) return;
  const int row = p_.screen.CursorRow();
  const int column = p_.screen.CursorCol();
  p_.screen.PrintAt(8, 23, serverNotice_);
  p_.screen.Locate(row, column);
}

void Vantrel::UnkeyForClients() {
  if (options_.server != nullptr && options_.server->KeyedByClient()) {
    SendPlain("RX;");
    common::NoteUnkeyed();
  }
}

}  // namespace vantrel
