// A vantrel program object set up as after its start-up (the state the
// start-up sequence leaves, the port open, the main screen drawn), so that a
// fuzz target can call single routines on the virtual platform.
#pragma once

#include <string>

#include "common/testing/virtual_platform.h"
#include "fuzz/fuzz_support.h"
#include "vantrel/core/program.h"

namespace fuzz {

inline void InitAfterStartup(vantrel::State& s) {
  s.configPort = "1";
  s.portNumber = 1;
  s.memChannelShown = "zz";
  s.vfoAAnswer = s.vfoBAnswer = std::string(14, 'z');
  s.memRxAnswer = s.memTxAnswer = std::string(24, 'z');
  s.sourceLine = {std::string(14, ' ') + "VA", std::string(14, ' ') + "VB", std::string(16, ' '),
                  std::string(16, ' ')};
  s.ifRecord = "IF00014195000     +00000000002000000 ;";
  s.vfoMode = {"2", "1"};
  s.startupPhase = 0;
  s.memoryFileName = "DEFAULT.MRY";
  for (int i = 0; i < 110; ++i) s.memoryTable[static_cast<std::size_t>(i)] = ClearedEntry(i);
  s.memoryPage = 55;
}

// Keys for any "press a key" the run may reach (error boxes, invalid fields).
inline void KeysForPrompts(common::testing::VirtualPlatform& vp, std::int64_t untilMs) {
  for (std::int64_t t = 1000; t < untilMs; t += 1000) vp.keys.TypeAt(t, "k");
}

}  // namespace fuzz
