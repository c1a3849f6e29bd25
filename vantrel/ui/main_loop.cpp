// The main loop with its key traps and serial-arrival trap, and the actions
// that need no pull-down: LOG, CNTL, M TOG and QUIT.
#include <string>

#include "vantrel/core/program.h"

namespace vantrel {

void Vantrel::DisableKeyTraps() {
  for (int n = 1; n <= 14; ++n) keyboard_.SetTrap(n, common::TrapState::kOff);
}

void Vantrel::RunExternal(const std::string& commandLine) {
  p_.screen.Clear();
  p_.shell.Run(commandLine);
  s_.shellReturned = 1;
}

bool Vantrel::MainLoop() {
  using common::TrapState;
  for (;;) {
    // Untrapped keys are drained, one per pass.
    keyboard_.ReadKey();

    // Held presses, in trap order, each at most once per pass.
    for (int n = 1; n <= 14; ++n) {
      keyboard_.SetTrap(n, TrapState::kOn);
      if (keyboard_.TakePending(n)) {
        switch (n) {
          case 1: SelectSource(); break;
          case 2: SetFrequency(); break;
          case 3: SetSourceMode(); break;
          case 4: IncrementTune(); break;
          case 5: CopyExchange(); break;
          case 6: MemoryFiles(); break;
          case 7: RunExternal("LOG"); break;
          case 8: RunExternal("CNTL"); break;
          case 9: ShowMemoryPage(); break;
          case 10: s_.quitRequested = 1; break;
          case 11: VfoStepUp(); break;
          case 12: OffsetStepDown(); break;
          case 13: OffsetStepUp(); break;
          case 14: VfoStepDown(); break;
        }
      }
      keyboard_.SetTrap(n, TrapState::kHeld);
      // After an external program nothing more may run on the old screen:
      // the restart comes first.
      if (s_.shellReturned == 1) return false;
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
    if (s_.shellReturned == 1) return false;

    // Quit.
    if (s_.quitRequested != 0) {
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
    for (int n = 1; n <= 14 && !busy; ++n) {
      busy = keyboard_.Pending(n) || keyboard_.Trap(n) != TrapState::kHeld;
    }
    if (!busy) link_.Wait(p_.clock.NowMs() + (1000 - p_.clock.WallMillis()));
  }
}

}  // namespace vantrel
