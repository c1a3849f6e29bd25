// The link faults that both soak drivers cycle through, in this order.
#pragma once

#include <vector>

#include "sim/sim_link.h"

namespace bench {

struct FaultPhase {
  const char* name;
  sim::Faults faults;
};

inline std::vector<FaultPhase> LinkFaultPhases() {
  std::vector<FaultPhase> v;
  sim::Faults f;
  f.silent = true;
  v.push_back({"silence", f});
  f = {};
  f.cutAnswersTo = 9;
  v.push_back({"answers cut short", f});
  f = {};
  f.garbleRate = 0.05;
  v.push_back({"garbled bytes", f});
  f = {};
  f.unsolicitedEveryMs = 40;
  v.push_back({"bursts of unsolicited reports", f});
  return v;
}

}  // namespace bench
