// The network server's side of the program: the model as the server reads
// it, and its set requests carried out through the routines the keys use, at
// points where no poll reply is under way.
#include <cstdlib>
#include <string_view>
#include <variant>
#include <vector>

#include "common/crash_unkey.h"
#include "hamlib_net/kenwood_names.h"
#include "hamlib_net/rig_server.h"
#include "ts940ctl/core/program.h"

namespace ts940ctl {

namespace {

using hamlib_net::RigError;
using hamlib_net::ToHamlib;
using hamlib_net::ToKenwood;
using kenwood::OtherVfo;

// The TS-940S tunes in steps of 10 Hz; like the frequency key, a request
// drops what is below.
std::int64_t TenHertz(std::int64_t hz) { return hz - hz % 10; }

// The offset keys move the offset 10 Hz per command; a request moves it at
// most this many steps (one kilohertz, under a second on the line).
constexpr int kMaxOffsetSteps = 100;

RigError Result(bool done) { return done ? RigError::kOk : RigError::kRejected; }

}  // namespace

hamlib_net::RadioSnapshot Ts940Ctl::Snapshot() const {
  hamlib_net::RadioSnapshot s;
  // Known once a poll has been answered on the open port, and while the
  // transceiver keeps answering.
  s.statusKnown = link_.portOpen && link_.pollAnswered && !model_.silent;
  const kenwood::Vfo vfo = VfoInUse();
  // A VFO's frequency is the newest of what was sent to it and what a poll
  // asked after that reported; the VFO not in use keeps what was last known.
  auto channel = [&](kenwood::Vfo which) -> hamlib_net::Channel {
    const VfoState& known = model_.vfo(which);
    const bool inUse = !model_.onMemory && which == vfo;
    return {known.hz.value_or(inUse ? model_.frequencyHz : 0), ToHamlib(inUse ? model_.mode : known.mode)};
  };
  s.vfoA = channel(kenwood::Vfo::kA);
  s.vfoB = channel(kenwood::Vfo::kB);
  s.inUse = model_.onMemory ? hamlib_net::Vfo::kMemory : ToHamlib(vfo);
  if (model_.memoryBank && model_.memoryChannel) {
    s.memoryChannel = (*model_.memoryBank - 1) * 10 + *model_.memoryChannel;
  }
  if (model_.onMemory) s.memory = {model_.frequencyHz, ToHamlib(model_.mode)};
  s.memoryTx = s.memory;
  // Split receives on the VFO in use and transmits on the other one.
  s.split = model_.split;
  s.txVfo = ToHamlib(OtherVfo(vfo));
  s.rit = model_.rit;
  s.xit = model_.xit;
  s.offsetHz = model_.offsetHz.value_or(0);
  // The antenna tuner transmits while it tunes.
  s.transmitting = model_.transmitting || model_.tuning;
  return s;
}

kenwood::Vfo Ts940Ctl::VfoInUse() const { return VfoOf(model_.function).value_or(ops_.savedVfo); }

void Ts940Ctl::PublishStatus() {
  if (server_ != nullptr) server_->Publish(Snapshot());
}

RigError Ts940Ctl::CarryOut(const hamlib_net::SetRequest& request) {
  namespace net = hamlib_net;
  const bool scanning = model_.programScan || model_.memoryScan;
  const kenwood::Vfo inUse = VfoInUse();
  // A frequency for a VFO, as "F" sends it (the mode stays).
  auto setFrequency = [&](kenwood::Vfo vfo, std::int64_t hz) {
    if (scanning || model_.lock || model_.onMemory) return RigError::kRejected;
    return Result(SetVfoFrequency(vfo, TenHertz(hz)));
  };
  auto setMode = [&](net::Mode m) {
    if (scanning) return RigError::kRejected;
    return Result(SetMode(ToKenwood(m)));
  };

  if (const auto* r = std::get_if<net::SetFrequency>(&request)) return setFrequency(inUse, r->hz);
  if (const auto* r = std::get_if<net::SetSplitFrequency>(&request)) {
    return setFrequency(model_.split ? OtherVfo(inUse) : inUse, r->hz);
  }
  if (const auto* r = std::get_if<net::SetVfoFrequency>(&request)) return setFrequency(ToKenwood(r->vfo), r->hz);
  if (const auto* r = std::get_if<net::SetMode>(&request)) return setMode(r->mode);
  if (const auto* r = std::get_if<net::SetSplitMode>(&request)) {
    if (!model_.split) return setMode(r->mode);
    if (scanning) return RigError::kRejected;
    return Result(SetOtherVfoMode(ToKenwood(r->mode)));
  }
  if (const auto* r = std::get_if<net::SetVfoMode>(&request)) {
    if (scanning) return RigError::kRejected;
    return Result(SetOtherVfoMode(ToKenwood(r->mode)));
  }
  if (const auto* r = std::get_if<net::SelectVfo>(&request)) {
    if (scanning || model_.transmitting) return RigError::kRejected;
    const bool toMemory = r->vfo == net::Vfo::kMemory;
    if (toMemory && model_.onMemory) return RigError::kOk;
    if (toMemory || model_.onMemory) {
      // F1's notices take the rows of an open prompt.
      if (promptOpen_) return RigError::kRejected;
      if (toMemory) return Result(EnterMemory());
      ops_.savedVfo = ToKenwood(r->vfo);
      return Result(LeaveMemory());
    }
    return Result(SelectVfo(ToKenwood(r->vfo)));
  }
  if (const auto* r = std::get_if<net::SetPtt>(&request)) return Result(SetTransmit(r->on));
  if (const auto* r = std::get_if<net::SetSplit>(&request)) {
    // The TS-940S transmits on the VFO not in use while split is on.
    if (r->on && (model_.onMemory || r->txVfo != ToHamlib(OtherVfo(inUse)))) return RigError::kRejected;
    return Result(SetSplit(r->on));
  }
  if (const auto* r = std::get_if<net::SetRit>(&request)) return SwitchOffset(true, r->hz);
  if (const auto* r = std::get_if<net::SetXit>(&request)) return SwitchOffset(false, r->hz);
  return RigError::kRejected;
}

// RIT or XIT on with the offset at hz (moved there with the offset keys'
// steps), or off for 0; the offset they share is cleared as "C" clears it
// when the other one does not use it.
RigError Ts940Ctl::SwitchOffset(bool rit, int hz) {
  const bool on = rit ? model_.rit : model_.xit;
  const bool otherOn = rit ? model_.xit : model_.rit;
  auto toggle = [&](bool wanted) { return rit ? SetRit(wanted) : SetXit(wanted); };
  if (hz == 0) {
    if (on && !toggle(false)) return RigError::kRejected;
    if (!otherOn) ClearOffset();
    return RigError::kOk;
  }
  if (const RigError moved = MoveOffset(hz); moved != RigError::kOk) return moved;
  return Result(on || toggle(true));
}

RigError Ts940Ctl::MoveOffset(int hz) {
  if (!model_.offsetHz) return RigError::kRejected;
  const int target = hz / 10 * 10;
  const int steps = (target - *model_.offsetHz) / 10;
  if (steps == 0) return RigError::kOk;
  // The offset keys do nothing while transmitting.
  if (model_.transmitting || std::abs(steps) > kMaxOffsetSteps) return RigError::kRejected;
  for (int i = 0; i < std::abs(steps); ++i) SendCommand(steps > 0 ? "RU;" : "RD;");
  model_.offsetHz = target;
  return RigError::kOk;
}

// A set command must not reach the transceiver while it sends a poll reply:
// from the poll command until its whole reply has come in (a burst that
// paused halfway does not count), or until the time a reply may take has
// passed.
bool Ts940Ctl::LinkIdle() const {
  if (link_.lastPollMs < 0 || p_.clock.NowMs() >= link_.lastPollMs + kReplyTimeoutMs) return true;
  return link_.replyCollected && PollReplyAtEnd(link_.replyBuffer);
}

std::int64_t Ts940Ctl::ServeDueMs() const {
  if (server_ == nullptr || !link_.portOpen || !server_->HasRequest()) return common::kNever;
  return LinkIdle() ? p_.clock.NowMs() : link_.lastPollMs + kReplyTimeoutMs;
}

std::optional<kenwood::Vfo> Ts940Ctl::FrequencyTarget(const hamlib_net::SetRequest& request) const {
  namespace net = hamlib_net;
  if (model_.onMemory) return std::nullopt;
  const kenwood::Vfo inUse = VfoInUse();
  if (std::holds_alternative<net::SetFrequency>(request)) return inUse;
  if (std::holds_alternative<net::SetSplitFrequency>(request)) return model_.split ? OtherVfo(inUse) : inUse;
  if (const auto* r = std::get_if<net::SetVfoFrequency>(&request)) return ToKenwood(r->vfo);
  return std::nullopt;
}

void Ts940Ctl::ShowServerNotices() {
  if (server_ == nullptr || promptOpen_) return;
  const std::vector<std::string> notices = server_->TakeNotices();
  if (notices.empty()) return;
  std::string text = notices.back();
  text.resize(hamlib_net::RigServer::kNoticeWidth, ' ');
  SetColor(common::ColorRole::kNotice);
  PrintAt(12, 30, text);  // clear of the mode column (rows 7-12, columns 22-28)
  SetColor(common::ColorRole::kNormal);
}

void Ts940Ctl::ServeRequests() {
  ShowServerNotices();
  if (server_ == nullptr || !link_.portOpen || !server_->HasRequest() || !LinkIdle()) return;
  for (;;) {
    // A key waiting goes first: the rest of the sets wait for the next
    // idle point.
    HoldKeys();
    if (!heldKeys_.Empty()) return;
    std::optional<hamlib_net::RigServer::Request> r = server_->TakeRequest();
    if (!r) return;
    // Frequency sets for one VFO that wait one after the other leave only
    // the newest on the line: each would replace the one before it at once,
    // and at 4800 baud every line ahead of the next poll delays the status
    // the operator waits for. The older ones are answered with its result
    // (a set fails only on the transceiver's state, never on its value).
    std::vector<std::uint64_t> replaced;
    if (const std::optional<kenwood::Vfo> vfo = FrequencyTarget(r->request)) {
      for (const hamlib_net::SetRequest* next = server_->PeekRequest(); next && FrequencyTarget(*next) == vfo;
           next = server_->PeekRequest()) {
        replaced.push_back(r->id);
        r = server_->TakeRequest();
      }
    }
    RigError result = RigError::kIo;
    auto finish = [&] {
      for (const std::uint64_t id : replaced) server_->Finish(id, result);
      server_->Finish(r->id, result);
    };
    try {
      result = CarryOut(r->request);
    } catch (...) {
      finish();  // the link failed under it
      throw;
    }
    // Published first: Finish goes on with the client's next lines, and a
    // query among them is answered from the status the set left.
    PublishStatus();
    finish();
  }
}

void Ts940Ctl::ServeRequestsInKeyWait() {
  struct Prompt {
    bool& open;
    ~Prompt() { open = false; }
  } prompt{promptOpen_};
  promptOpen_ = true;
  ServeRequests();
}

void Ts940Ctl::RefuseRequests() {
  if (server_ == nullptr) return;
  while (std::optional<hamlib_net::RigServer::Request> r = server_->TakeRequest()) {
    server_->Finish(r->id, RigError::kIo);
  }
}

void Ts940Ctl::UnkeyForExit() {
  if (server_ == nullptr || unkeyedForExit_ || !server_->KeyedByClient()) return;
  unkeyedForExit_ = true;
  // Past the link's failure handling: the port as it is (opened again after
  // an error screen closed it), and nothing to be done when it fails.
  try {
    if (!link_.portOpen) p_.serial.Open(PortSettings());
    p_.serial.Write("RX;\r");
    common::NoteUnkeyed();
    if (!link_.portOpen) p_.serial.Close();
  } catch (const common::SerialError&) {
  }
}

}  // namespace ts940ctl
