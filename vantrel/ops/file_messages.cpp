// How vantrel tells the operator about a file it cannot use. The program
// goes on.
#include <string>

#include "vantrel/core/program.h"

namespace vantrel {

void Vantrel::StartupFileNotice(const std::string& text) {
  p_.screen.Beep();
  p_.screen.Beep();
  p_.screen.Print(text, true);
}

}  // namespace vantrel
