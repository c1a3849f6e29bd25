// A program with --listen on a free loopback port, in a real terminal
// against radiosim, past its start screen and served: where the end-to-end
// tests of the network server begin.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/support/pty_terminal.h"

namespace e2e {

// Starts `program` ("vantrel" or "ts940ctl", vantrel with its memory file
// there already so that its start reads no channels) with `extraArgs`
// after "--listen 127.0.0.1:PORT", against radiosim with `simArgs`. A port
// another test took meanwhile ends the program at once, and another one is
// chosen. Then the start screen is passed with a key, and the call returns
// once the read-out shows and the server answers "f" from the transceiver.
::testing::AssertionResult StartServing(std::unique_ptr<ProgramSession>& session, int& port,
                                        const std::string& program,
                                        const std::vector<std::string>& extraArgs = {},
                                        const std::vector<std::string>& simArgs = {});

}  // namespace e2e
