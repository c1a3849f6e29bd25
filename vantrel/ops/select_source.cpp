// SELECT (F1): makes VFO A, VFO B, the memory or a typed memory channel the
// operating source, or toggles split.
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
      if (s_.functionCode != 2) {
        SendPlain(ops::CharAt(s_.ifRecord, 33) == '0' ? "sp1;" : "sp0;");
      } else {
        // Split is set on a VFO: leave the memory for the change and return.
        SendPlain("fn0;");
        SendPlain(s_.splitOn == 0 ? "sp1;" : "sp0;");
        SendPlain("fn2;");
      }
      break;
    case 5:
      break;
    default:  // a channel number
      SendWithLineEnd("MC0" + s_.answer + ";");
      SendWithLineEnd("fn2;");
      break;
  }
  CloseOperationMenu();
}

}  // namespace vantrel
