// The main loop with its key traps and serial-arrival trap, and the actions
// that need no pull-down: LOG, CNTL, M TOG and QUIT.
#include <string>

#include "vantrel/core/program.h"

namespace vantrel {

void Vantrel::DisableKeyTraps() {
  for (int n = 1; n <= common::trap::kCount; ++n) keyboard_.SetTrap(n, common::TrapState::kOff);
}

void Vantrel::RunExternal(const std::string& commandLine) {
  p_.screen.Clear();
  p_.shell.Run(commandLine);
  shellReturned_ = true;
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
      {trap::FunctionKey(7), [](Vantrel& v) { v.RunExternal("LOG"); }},
      {trap::FunctionKey(8), [](Vantrel& v) { v.RunExternal("CNTL"); }},
      {trap::FunctionKey(9), [](Vantrel& v) { v.ShowMemoryPage(); }},
      {trap::FunctionKey(10), [](Vantrel& v) { v.quitRequested_ = true; }},
      {trap::kUp, [](Vantrel& v) { v.VfoStepUp(); }},
      {trap::kLeft, [](Vantrel& v) { v.OffsetStepDown(); }},
      {trap::kRight, [](Vantrel& v) { v.OffsetStepUp(); }},
      {trap::kDown, [](Vantrel& v) { v.VfoStepDown(); }},
  };
  for (;;) {
    // Untrapped keys are drained, one per pass.
    keyboard_.ReadKey();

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

    // A change of the serial input runs the status update.
    link_.SetSerialTrap(TrapState::kOn);
    if (link_.TakeUpdatePending()) StatusUpdate();
    link_.SetSerialTrap(TrapState::kHeld);
    // A report kept during an exchange is served at the next pass.
    link_.RequestUpdateForKeptReport();

    // Restart.
    if (shellReturned_) return false;

    // Quit.
    if (quitRequested_) {
      SendPlain("ai0;");
      link_.Close();
      p_.screen.Clear();
      return true;
    }

    // Nothing to do: sleep until the clock text changes or input arrives.
    // Only with every key trap held, so that a key pressed while asleep is
    // trapped; a status update or action that exchanged commands left them
    // off, and the next pass arms them again first.
    bool busy = link_.UpdatePending() || keyboard_.KeyWaiting();
    for (int n = 1; n <= trap::kCount && !busy; ++n) {
      busy = keyboard_.Pending(n) || keyboard_.Trap(n) != TrapState::kHeld;
    }
    if (!busy) link_.Wait(p_.clock.NowMs() + (1000 - p_.clock.WallMillis()));
  }
}

}  // namespace vantrel
