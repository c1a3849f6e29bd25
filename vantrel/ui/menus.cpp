#include "vantrel/ui/menus.h"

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

int ChoiceIndex(std::string_view letters, std::optional<char> letter) {
  int index = 0;
  if (!letter) return index;
  for (std::size_t k = 0; k < letters.size(); ++k) {
    if (*letter == letters[k] || *letter == static_cast<char>(letters[k] + ('a' - 'A'))) {
      index = static_cast<int>(k) + 1;
    }
  }
  return index;
}

void Vantrel::ShowMenuKeys() {
  auto& sc = p_.screen;
  sc.SetLabelLineVisible(false);
  const auto names = Fields(MenuDefinition(kMenuBar));
  for (int k = 1; k <= 10; ++k) sc.SetKeyLabel(k, names[static_cast<std::size_t>(k - 1)]);
  sc.SetLabelLineVisible(true);
}

void Vantrel::ShowValidKeys(std::string_view letters) {
  auto& sc = p_.screen;
  sc.SetLabelLineVisible(false);
  const int count = static_cast<int>(letters.size());
  for (int k = 1; k <= 9; ++k) {
    if (k < count) {
      sc.SetKeyLabel(k, std::string(" ") + letters[static_cast<std::size_t>(k - 1)] + " ");
    } else {
      sc.SetKeyLabel(k, "");
    }
  }
  sc.SetKeyLabel(10, count > 0 ? std::string(" ") + letters.back() + " " : "");
  sc.SetLabelLineVisible(true);
}

int Vantrel::DrawPullDown(MenuRow menuRow) {
  ClearBox(p_.screen, kPanelBox);
  const auto fields = Fields(MenuDefinition(menuRow));
  if (fields.size() < 2) return 0;
  const int n = static_cast<int>(TextToNumber(fields[0]));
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
  return n;
}

}  // namespace vantrel
