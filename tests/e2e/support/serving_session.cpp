#include "tests/e2e/support/serving_session.h"

#include <fstream>

#include "tests/e2e/support/loopback_client.h"

namespace e2e {

::testing::AssertionResult StartServing(std::unique_ptr<ProgramSession>& session, int& port,
                                        const std::string& program, const std::vector<std::string>& extraArgs,
                                        const std::vector<std::string>& simArgs) {
  const bool vantrel = program == "vantrel";
  const char* greeting = vantrel ? "Press any key" : "Hit any key";
  for (int attempt = 0; attempt < 5; ++attempt) {
    session = std::make_unique<ProgramSession>();
    if (vantrel) {
      std::ofstream(session->workDir().File("vantrel.def"), std::ios::binary) << "DEFAULT.MRY 1";
      std::ofstream(session->workDir().File("DEFAULT.MRY"), std::ios::binary) << std::string(110 * 17, ' ');
    }
    port = FreeLoopbackPort();
    std::vector<std::string> argv = {BinPath(program), "--listen", "127.0.0.1:" + std::to_string(port)};
    argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
    if (!session->Start(argv, vantrel ? "ts440" : "ts940", simArgs)) {
      return ::testing::AssertionFailure() << session->error();
    }
    PtyTerminal& term = session->terminal();
    term.WaitFor([&] { return term.ScreenContains(greeting) || !term.Running(); }, 10000);
    if (term.Running()) break;
  }
  PtyTerminal& term = session->terminal();
  if (!term.Running()) return ::testing::AssertionFailure() << term.Output();
  if (!term.ScreenContains(greeting)) return ::testing::AssertionFailure() << "no start screen\n" << term.Screen();
  term.Send(" ");
  if (!term.WaitForText("14.195.00", 5000)) return ::testing::AssertionFailure() << term.Screen();
  // The server answers from the transceiver once the first status came in.
  const bool served = WaitUntil(
      [&] {
        LoopbackClient client(port);
        return client.connected() && client.Send("f\n") && client.Read(9, 1000) == "14195000\n";
      },
      5000);
  if (!served) return ::testing::AssertionFailure() << "the server does not answer \"f\"\n" << term.Screen();
  return ::testing::AssertionSuccess();
}

}  // namespace e2e
