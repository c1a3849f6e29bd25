// SELECT (F1): makes VFO A, VFO B, the memory or a typed memory channel the
// operating source, or toggles split.
#include "kenwood/messages.h"
#include "vantrel/core/commands.h"
#include "vantrel/core/program.h"
#include "vantrel/ops/op_helpers.h"

namespace vantrel {

void Vantrel::SelectSource() {
  constexpr std::string_view kLetters = "ABMSQ";
  const MenuPrompt at = OpenOperationMenu(kLetters, kMenuSelect, true);
  const FieldEntry entry = AskChoiceOrChannel(at, kLetters);
  switch (ChoiceIndex(kLetters, entry.letter)) {
    case 1:
      SelectFunction(kenwood::Function::kVfoA);
      break;
    case 2:
      SelectFunction(kenwood::Function::kVfoB);
      break;
    case 3:
      SelectFunction(kenwood::Function::kMemory);
      break;
    case 4: {
      // On a VFO the report's split digit tells, in memory mode the split
      // the program keeps (from the last report on a VFO, or its own set).
      const bool memory = model_.function() == kenwood::Function::kMemory;
      SetSplit(!(memory ? model_.split : model_.status && model_.status->split));
      break;
    }
    case 5:  // Quit
      break;
    default:  // a channel number, or nothing
      if (entry.number) SelectChannel(*entry.number);
      break;
  }
  CloseOperationMenu();
}

void Vantrel::SelectFunction(kenwood::Function function) { SendPlain(LowerFunctionCommand(function)); }

void Vantrel::SetSplit(bool on) {
  if (model_.function() != kenwood::Function::kMemory) {
    SendPlain(kenwood::SwitchText("sp", on));
    return;
  }
  // Split is set on a VFO: leave the memory for the change and return.
  SendPlain(LowerFunctionCommand(kenwood::Function::kVfoA));
  SendPlain(kenwood::SwitchText("sp", on));
  SendPlain(LowerFunctionCommand(kenwood::Function::kMemory));
  // The reports of memory mode do not tell split: it is what was sent,
  // until a report on a VFO says otherwise.
  model_.split = on;
  ShowOwnChange();
}

void Vantrel::SelectChannel(int channel) {
  SendWithLineEnd(kenwood::MemorySelect{{0, channel}}.Encode());
  SendWithLineEnd(LowerFunctionCommand(kenwood::Function::kMemory));
}

}  // namespace vantrel
