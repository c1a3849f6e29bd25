// What the key operations keep between two presses.
#pragma once

#include <string>

#include "kenwood/messages.h"
#include "kenwood/mode.h"

namespace ts940ctl {

struct OperationState {
  std::string modeDialogKey;  // the key last shown by the mode dialog
  // The VFO in use when F1 switched to memory operation (A until then).
  kenwood::Vfo savedVfo = kenwood::Vfo::kA;
  kenwood::Mode savedScanMode = kenwood::Mode::kNone;  // the mode when the programme scan started
  // A VBT or slope value has been sent since the last Ctrl-C, and the shade
  // bars of the last settings.
  bool vbtLocked = false;
  bool slopeLocked = false;
  std::string vbtBar, lowSlopeBar, highSlopeBar;
};

}  // namespace ts940ctl
