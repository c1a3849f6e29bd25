#include "tests/e2e/support/rigctl_words.h"

#include <map>

namespace e2e {

namespace {

bool IsVfoWord(const std::string& w) {
  return w == "currVFO" || w == "VFOA" || w == "VFOB" || w == "MEM" || w == "TX" || w == "RX" || w == "Main" ||
         w == "Sub";
}

}  // namespace

std::vector<std::string> WithCurrentVfo(const std::vector<std::string>& words) {
  // The commands the tests use that take a VFO, with their other arguments.
  static const std::map<std::string, int> kArguments = {
      {"F", 1}, {"f", 0}, {"M", 2}, {"m", 0}, {"T", 1}, {"t", 0}, {"S", 2}, {"s", 0}, {"I", 1},
      {"i", 0}, {"X", 2}, {"x", 0}, {"J", 1}, {"j", 0}, {"Z", 1}, {"z", 0}, {"e", 0},
      {"pause", 1},  // rigctl wants the VFO word here too
  };
  static const std::map<std::string, int> kWithout = {{"V", 1}, {"v", 0}, {"_", 0}, {"1", 0}, {"q", 0}};
  std::vector<std::string> out;
  for (std::size_t i = 0; i < words.size();) {
    const std::string& command = words[i++];
    out.push_back(command);
    int arguments = 0;
    if (const auto it = kArguments.find(command); it != kArguments.end()) {
      // A VFO word right after the command is its own ("S 1 VFOB" names the
      // transmit VFO after the split value).
      out.push_back(i < words.size() && IsVfoWord(words[i]) ? words[i++] : "currVFO");
      arguments = it->second;
    } else if (const auto w = kWithout.find(command); w != kWithout.end()) {
      arguments = w->second;
    }
    for (int a = 0; a < arguments && i < words.size(); ++a) out.push_back(words[i++]);
  }
  return out;
}

}  // namespace e2e
