// The frame every pull-down operation shares: key traps off, auto-information
// off, the operation's letters on the label line, the pull-down drawn in the
// lower-left panel; and the closing steps that undo it. An operation whose
// exchange fails never closes (see LinkFailure): the program restarts.
#include "vantrel/core/program.h"
#include "vantrel/ops/op_helpers.h"

namespace vantrel {

MenuPrompt Vantrel::OpenOperationMenu(std::string_view letters, MenuRow menuRow, bool drawFrame) {
  DisableKeyTraps();
  SendPlain("ai0;");
  operationOpen_ = true;
  ShowValidKeys(letters);
  if (drawFrame) DrawBox(p_.screen, kPanelBox);
  const int items = DrawPullDown(menuRow);
  return MenuPrompt{.row = kPanelBox.top + items + 2, .column = kPanelBox.left + 11};
}

FieldEntry Vantrel::AskChoiceOrChannel(const MenuPrompt& at, std::string_view letters) {
  return ops::AskUntilValid(*this, ops::SelectionField(at, letters, 2, FieldKind::kMenuChoice), [&] {
    p_.screen.Beep();
    p_.screen.PrintAt(at.row, at.column, "  ");
  });
}

void Vantrel::CloseOperationMenu() {
  operationOpen_ = false;
  RestorePanel();
  SendPlain("ai1;");
  ShowMenuKeys();
}

}  // namespace vantrel
