// rigctl's command-line words for a server in Hamlib's VFO mode (ours
// announce it with "\chk_vfo"): rigctl then wants the VFO after each
// command that takes one, so "currVFO" goes in where a test names none.
#pragma once

#include <string>
#include <vector>

namespace e2e {

// {"F", "7074000", "f"} -> {"F", "currVFO", "7074000", "f", "currVFO"}; a
// command that already names a VFO, "V", "v" and the commands without a
// VFO ("_", "1", "\..." state) are left as they are.
std::vector<std::string> WithCurrentVfo(const std::vector<std::string>& words);

}  // namespace e2e
