#include "tests/e2e/support/rigctld_front.h"

#include "tests/e2e/support/loopback_client.h"
#include "tests/e2e/support/pty_terminal.h"

namespace e2e {

RigctldFront StartRigctldInFront(const std::string& rigctld, int backPort) {
  RigctldFront front;
  for (int attempt = 0; attempt < 5 && front.port == 0; ++attempt) {
    const int candidate = FreeLoopbackPort();
    front.process = std::make_unique<BackgroundProcess>();
    front.process->Start({rigctld, "-m", "2", "-r", "127.0.0.1:" + std::to_string(backPort), "-t",
                          std::to_string(candidate)});
    // It is rigctld that answers there when "\dump_state" names model 2
    // (NET rigctl) rather than a transceiver.
    auto answers = [&] {
      LoopbackClient probe(candidate);
      return probe.connected() && probe.Send("\\dump_state\n") &&
             probe.Read(4, 2000).starts_with("1\n2\n");
    };
    if (WaitUntil([&] { return !front.process->Running() || answers(); }, 10000) &&
        front.process->Running()) {
      front.port = candidate;
    }
  }
  return front;
}

}  // namespace e2e
