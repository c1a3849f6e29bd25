// The main loop with its key traps and serial-arrival trap, and the actions
// that need no pull-down: LOG, CNTL, M TOG and QUIT.
#include <algorithm>
#include <string>
#include <vector>

#include "common/clock.h"
#include "vantrel/core/program.h"

namespace vantrel {

void Vantrel::DisableKeyTraps() {
  for (int n = 1; n <= common::trap::kCount; ++n) keyboard_.SetTrap(n, common::TrapState::kOff);
}

namespace {

// Without a descriptor for its end, how often the program looks.
constexpr std::int64_t kCommandPollMs = 100;
// While it serves clients, a transceiver quiet for this long is asked for
// its state: a dead link is found while nobody operates, and clients are
// not served its last values meanwhile.
constexpr std::int64_t kQuietAskMs = 10000;

}  // namespace

void Vantrel::RunExternal(const std::string& commandLine) {
  p_.screen.Clear();
  externalRunning_ = true;
  p_.shell.RunWhileWaiting(commandLine, [&](int endFd) { WaitForExternal(endFd); });
  externalRunning_ = false;
  shellReturned_ = true;
}

void Vantrel::WaitForExternal(int endFd) {
  const common::ScopedFdWake end(p_.clock, endFd);
  const std::int64_t now = p_.clock.NowMs();
  link_.Wait(std::min(NextSetDeadline(), now + (endFd >= 0 ? 1000 : kCommandPollMs)));
  // The terminal is the command's: reports go into the model only, and
  // a link that fails is noted for the restart that follows the command.
  try {
    ServeReportsAndSets(false);
  } catch (const LinkFailure&) {
    LinkLost();
    link_.SetSerialTrap(common::TrapState::kHeld);
  }
}

void Vantrel::ServeReportsAndSets(bool draw) {
  // A change of the serial input runs the status update.
  link_.SetSerialTrap(common::TrapState::kOn);
  if (link_.TakeUpdatePending()) {
    StatusUpdate(draw);
  } else if (statusOwed_) {
    ResumeStatusUpdate(draw);
  }
  link_.SetSerialTrap(common::TrapState::kHeld);
  // A report kept during an exchange is served at the next pass.
  link_.RequestUpdateForKeptReport();

  // The network server's sets, between exchanges.
  FinishOverdueSets(draw);
  CarryOutSetRequests(true, draw);
  if (draw) ShowServerNotices();
}

bool Vantrel::MainLoop() {
  using common::TrapState;
  namespace trap = common::trap;
  // The action of each key trap, in the order the loop serves them.
  static const struct {
    int trap;
    void (*action)(Vantrel&);
  } kTrapActions[] = {
      {trap::FunctionKey(1), [](Vantrel& v) { v.SelectSource(); }},
      {trap::FunctionKey(2), [](Vantrel& v) { v.SetFrequency(); }},
      {trap::FunctionKey(3), [](Vantrel& v) { v.SetSourceMode(); }},
      {trap::FunctionKey(4), [](Vantrel& v) { v.IncrementTune(); }},
      {trap::FunctionKey(5), [](Vantrel& v) { v.CopyExchange(); }},
      {trap::FunctionKey(6), [](Vantrel& v) { v.MemoryFiles(); }},
      {trap::FunctionKey(7), [](Vantrel& v) { v.RunExternal(v.options_.logCommand); }},
      {trap::FunctionKey(8), [](Vantrel& v) { v.RunExternal(v.options_.cntlCommand); }},
      {trap::FunctionKey(9), [](Vantrel& v) { v.ShowMemoryPage(); }},
      {trap::FunctionKey(10), [](Vantrel& v) { v.quitRequested_ = true; }},
      {trap::kUp, [](Vantrel& v) { v.VfoStepUp(); }},
      {trap::kLeft, [](Vantrel& v) { v.OffsetStepDown(); }},
      {trap::kRight, [](Vantrel& v) { v.OffsetStepUp(); }},
      {trap::kDown, [](Vantrel& v) { v.VfoStepDown(); }},
  };
  for (;;) {
    // Untrapped keys are drained, one per pass; keys typed after a pending
    // press stay for the action it starts.
    keyboard_.DropStrayKey();

    // Held presses, in trap order, each at most once per pass.
    for (const auto& [n, action] : kTrapActions) {
      keyboard_.SetTrap(n, TrapState::kOn);
      if (keyboard_.TakePending(n)) action(*this);
      keyboard_.SetTrap(n, TrapState::kHeld);
      // After an external program nothing more may run on the old screen:
      // the restart comes first.
      if (shellReturned_) return false;
    }

    // Clock row.
    RefreshReadouts();

    // The transceiver's reports, then the network server's sets.
    ServeReportsAndSets(true);
    if (options_.server != nullptr && !statusOwed_ && p_.clock.NowMs() - link_.HeardAtMs() >= kQuietAskMs) {
      ReadBack(true, true);
    }

    // Restart.
    if (shellReturned_) return false;

    // Quit.
    if (quitRequested_) {
      UnkeyForClients();
      SendPlain("ai0;");
      link_.Close();
      p_.screen.Clear();
      return true;
    }

    // Nothing to do: sleep until the clock text changes or input arrives.
    // Only with every key trap held, so that a key pressed while asleep is
    // trapped; a status update or action that exchanged commands left them
    // off, and the next pass arms them again first.
    const std::int64_t setsFrom = link_.LineFreeAtMs();  // see CarryOutSetRequests
    const bool setWaits = options_.server != nullptr && options_.server->HasRequest();
    bool busy = link_.UpdatePending() || statusOwed_ || keyboard_.KeyWaiting() ||
                (setWaits && p_.clock.NowMs() >= setsFrom);
    for (int n = 1; n <= trap::kCount && !busy; ++n) {
      busy = keyboard_.Pending(n) || keyboard_.Trap(n) != TrapState::kHeld;
    }
    if (!busy) {
      std::int64_t until = std::min(NextSetDeadline(), p_.clock.NowMs() + (1000 - p_.clock.WallMillis()));
      if (setWaits) until = std::min(until, setsFrom);
      link_.Wait(until);
    }
  }
}

}  // namespace vantrel
