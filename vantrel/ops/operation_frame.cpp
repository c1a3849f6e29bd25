// The frame every pull-down operation shares: key traps off, auto-information
// off, the operation's letters on the label line, the pull-down drawn in the
// lower-left panel; and the closing steps that undo it. An operation whose
// exchange fails never closes (see LinkFailure): the program restarts.
#include "vantrel/core/program.h"

namespace vantrel {

void Vantrel::OpenOperationMenu(const std::string& letters, int menuRow, bool drawFrame) {
  DisableKeyTraps();
  SendPlain("ai0;");
  s_.validKeys = letters;
  ShowValidKeys();
  s_.boxTop = 12;
  s_.boxBottom = 24;
  s_.boxLeft = 1;
  s_.boxRight = 25;
  if (drawFrame) DrawBox();
  DrawPullDown(menuRow);
}

void Vantrel::CloseOperationMenu() {
  s_.boxTop = 12;
  s_.boxBottom = 24;
  s_.boxLeft = 1;
  s_.boxRight = 25;
  RestorePanel();
  SendPlain("ai1;");
  ShowMenuKeys();
}

}  // namespace vantrel
