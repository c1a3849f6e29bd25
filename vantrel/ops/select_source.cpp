// SELECT (F1): makes VFO A, VFO B, the memory or a typed memory channel the
// operating source, or toggles split.
#include "kenwood/messages.h"
#include "vantrel/core/commands.h"
#include "vantrel/core/program.h"
#include "vantrel/ops/op_helpers.h"

namespace vantrel {

void Vantrel::SelectSource() {
  OpenOperationMenu("ABMSQ", kMenuSelect, true);
  const int row = s_.boxTop + s_.itemCount + 2;
  const int column = s_.boxLeft + 11;
  do {
    p_.screen.Beep();
    p_.screen.PrintAt(row, column, "  ");
    ops::AskField(*this, row, column, 2, 3);
  } while (s_.fieldInvalid == 1);
  MatchKey();
  if (s_.choiceIndex == 0 && s_.answer.empty()) {
    CloseOperationMenu();
    return;
  }

  switch (s_.choiceIndex) {
    case 1:
    case 2:
      SendPlain("fn" + std::to_string(s_.choiceIndex - 1) + ";");
      break;
    case 3:
      SendPlain("fn2;");
      break;
    case 4:
      if (model_.function() != kenwood::Function::kMemory) {
        SendPlain(kenwood::SwitchText("sp", !(model_.status && model_.status->split)));
      } else {
        // Split is set on a VFO: leave the memory for the change and return.
        SendPlain(FunctionCommand(kenwood::Function::kVfoA));
        SendPlain(kenwood::SwitchText("sp", !model_.split));
        SendPlain(FunctionCommand(kenwood::Function::kMemory));
      }
      break;
    case 5:
      break;
    default:  // a channel number
      SendWithLineEnd(kenwood::MemorySelect{{0, std::stoi(s_.answer)}}.Encode());
      SendWithLineEnd(FunctionCommand(kenwood::Function::kMemory));
      break;
  }
  CloseOperationMenu();
}

}  // namespace vantrel
