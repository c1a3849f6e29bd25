// Shared by the operation tests: the command lines written, without the polls.
#pragma once

#include <string>

#include "tests/ts940ctl/fixture.h"

namespace ts940ctl::testing {

// Every line written since ClearWritten except the poll command, each with
// its CR.
inline std::string Commands(const Ts940Fixture& f) {
  std::string out;
  const std::string all = f.Written();
  std::size_t start = 0;
  for (std::size_t cr = all.find('\r'); cr != std::string::npos; cr = all.find('\r', start)) {
    const std::string line = all.substr(start, cr - start);
    if (line != kPollCommand) out += line + "\r";
    start = cr + 1;
  }
  return out;
}

}  // namespace ts940ctl::testing
