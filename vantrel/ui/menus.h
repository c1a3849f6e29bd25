// The menu bar on the function-key label line and the pull-down menus of
// the lower-left panel, from one built-in table of menu definitions.
#pragma once

#include <optional>
#include <string_view>

namespace vantrel {

// The rows of the menu table: pull-downs 1-6 and the menu bar (row 7). A
// pull-down row holds the item count, the title, then (item, key) pairs.
enum MenuRow { kMenuSelect = 1, kMenuFreq, kMenuMode, kMenuIncr, kMenuCopy, kMenuFiles, kMenuBar };
const char* MenuDefinition(int row);

// Where an operation's selection prompt goes: two rows below the last item
// of its pull-down, at column 12.
struct MenuPrompt {
  int row = 0;
  int column = 0;
};

// The position (from 1) of a chosen letter among a menu's letters, either
// case; 0 for none.
int ChoiceIndex(std::string_view letters, std::optional<char> letter);

}  // namespace vantrel
