// A vantrel program object set up as after its start-up (the state the
// start-up sequence leaves, the port open, the main screen drawn), so that a
// fuzz target can call single routines on the virtual platform.
#pragma once

#include <string>

#include "common/testing/virtual_platform.h"
#include "fuzz/fuzz_support.h"
#include "kenwood/status_report.h"
#include "vantrel/core/program.h"

namespace fuzz {

inline void InitAfterStartup(vantrel::Vantrel& app) {
  // VFO A in use on USB, VFO B on LSB; nothing read since the start.
  auto& model = app.model();
  model.status = kenwood::IfReport{.frequencyHz = 14195000, .mode = kenwood::Mode::kUsb};
  model.vfo[0].mode = kenwood::Mode::kUsb;
  model.vfo[1].mode = kenwood::Mode::kLsb;
  app.display().StartAfresh();
  auto& memory = app.memory();
  memory.fileName = "DEFAULT.MRY";
  for (int i = 0; i < vantrel::kMemoryEntries; ++i) memory.table[static_cast<std::size_t>(i)] = ClearedEntry(i);
  memory.page = 55;
}

// Keys for any "press a key" the run may reach (error boxes, invalid fields).
inline void KeysForPrompts(common::testing::VirtualPlatform& vp, std::int64_t untilMs) {
  for (std::int64_t t = 1000; t < untilMs; t += 1000) vp.keys.TypeAt(t, "k");
}

}  // namespace fuzz
