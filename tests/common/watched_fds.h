// What a wait would watch for a source just now: its descriptors, each with
// what it wants to know of it.
#pragma once

#include <vector>

#include "common/wake.h"

namespace common::testing {

inline std::vector<WatchedFd> Watched(WakeSource& source) {
  std::vector<WatchedFd> fds;
  source.WatchFds(fds);
  return fds;
}

}  // namespace common::testing
