// The main loop with its key traps and serial-arrival trap, the function-key
// label line, the pull-down engine, and the actions that need no pull-down:
// LOG, CNTL, M TOG and QUIT.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "vantrel/core/program.h"

namespace vantrel {

namespace {

const char* const kMenuTable[7] = {
    "6,Source Selection,VFO A,A,VFO B,B,Memory,M,Split Toggle,S,Memory Number,##,Quit,Q",
    "5,Source Frequency,VFO A,A,VFO B,B,Memory,M,Mem Num,##,Quit,Q",
    "5,Source Mode,VFO A,A,VFO B,B,Memory,M,Mem Num,##,Quit,Q",
    "5,Increment Tune,RX,R,TX,T,Clear,C,Frequency,\xF1N.NN,Quit,Q",
    "3,Source Copy,Copy,C,Exchange,E,Quit,Q",
    "5,Memory Files,List,L,Open,O,New,N,Clear XCVR,C,Quit,Q",
    "SELECT,FREQ,MODE,INCR,COPY,FILES,LOG,CNTL,M TOG,QUIT",
};

std::vector<std::string> Fields(const std::string& row) {
  std::vector<std::string> fields;
  std::stringstream in(row);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  return fields;
}

}  // namespace

const char* MenuDefinition(int row) { return row >= 1 && row <= 7 ? kMenuTable[row - 1] : ""; }

void Vantrel::ShowMenuKeys() {
  auto& sc = p_.screen;
  sc.SetLabelLineVisible(false);
  const auto names = Fields(MenuDefinition(kMenuBar));
  for (int k = 1; k <= 10; ++k) sc.SetKeyLabel(k, names[static_cast<std::size_t>(k - 1)]);
  sc.SetLabelLineVisible(true);
}

void Vantrel::ShowValidKeys() {
  auto& sc = p_.screen;
  sc.SetLabelLineVisible(false);
  const int letters = static_cast<int>(s_.validKeys.size());
  for (int k = 1; k <= 9; ++k) {
    if (k < letters) {
      sc.SetKeyLabel(k, std::string(" ") + s_.validKeys[static_cast<std::size_t>(k - 1)] + " ");
    } else {
      sc.SetKeyLabel(k, "");
    }
  }
  sc.SetKeyLabel(10, letters > 0 ? std::string(" ") + s_.validKeys.back() + " " : "");
  sc.SetLabelLineVisible(true);
}

void Vantrel::DrawPullDown(int menuRow) {
  s_.boxTop = 12;
  s_.boxBottom = 24;
  s_.boxLeft = 1;
  s_.boxRight = 25;
  ClearBox();
  const auto fields = Fields(MenuDefinition(menuRow));
  if (fields.size() < 2) return;
  const int n = static_cast<int>(TextToNumber(fields[0]));
  s_.itemCount = n;
  const std::string& title = fields[1];
  // Centred on the panel; a half column goes to the even column.
  const double exact = (24.0 - static_cast<double>(title.size())) / 2.0 + 1.0;
  const int column = static_cast<int>(std::nearbyint(exact));
  p_.screen.PrintAt(13, column, title);
  for (int i = 1; i <= n && static_cast<std::size_t>(2 * i + 1) < fields.size(); ++i) {
    const std::string& item = fields[static_cast<std::size_t>(2 * i)];
    const std::string& key = fields[static_cast<std::size_t>(2 * i + 1)];
    std::string line = item + std::string(item.size() < 21 ? 21 - item.size() : 0, '.');
    line.replace(line.size() - key.size(), key.size(), key);
    p_.screen.PrintAt(13 + i, 3, line);
  }
}

void Vantrel::MatchKey() {
  s_.choiceIndex = 0;
  if (s_.answer.size() != 1) return;
  const char a = s_.answer[0];
  for (std::size_t k = 0; k < s_.validKeys.size(); ++k) {
    const char letter = s_.validKeys[k];
    if (a == letter || a == static_cast<char>(letter + 32)) s_.choiceIndex = static_cast<int>(k) + 1;
  }
}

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
