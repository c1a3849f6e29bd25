// Debian's rigctld as a client of one of our servers ("rigctld -m 2 -r
// 127.0.0.1:PORT -t FRONT"), serving clients of its own on a second port,
// as stations chain it in front of a program that wants a rigctld.
#pragma once

#include <memory>
#include <string>

#include "tests/e2e/support/background_process.h"

namespace e2e {

struct RigctldFront {
  std::unique_ptr<BackgroundProcess> process;
  int port = 0;  // 0: it did not come up (process's output says why)
};

// Starts `rigctld` (its path) in front of 127.0.0.1:backPort on a free port,
// trying another port when some other program takes the one chosen first;
// returns once rigctld answers "\dump_state" there as a NET rigctl client.
RigctldFront StartRigctldInFront(const std::string& rigctld, int backPort);

}  // namespace e2e
