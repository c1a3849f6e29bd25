// vantrel: operate a Kenwood TS-440S from the PC over its serial CAT link.
#include <cstdio>
#include <memory>
#include <string>

#include "common/app.h"
#include "common/files.h"
#include "sim/sim_link.h"
#include "vantrel/core/program.h"

int main(int argc, char** argv) {
  const common::AppInfo info{"vantrel", "Operate a Kenwood TS-440S over its serial CAT link.",
                             "/dev/ttyS0 or /dev/ttyS1, from the port stored in vantrel.def",
                             false};
  common::AppOptions opts;
  if (auto code = common::ParseCommandLine(argc, argv, info, opts)) return *code;

  // One vantrel per directory, or their memory files would overwrite each
  // other's edits. The lock on the configuration is held until the program
  // ends; it is taken before the terminal, so a second one only says why.
  common::FileLock directoryLock;
  try {
    if (!directoryLock.TryLock(vantrel::kConfigFile)) {
      std::fputs("vantrel: another vantrel is using this directory\n", stderr);
      return 1;
    }
  } catch (const common::FileError& e) {
    std::fprintf(stderr, "vantrel: %s\n", e.what());
    return 1;
  }

  std::unique_ptr<common::LinkPeer> peer;
  if (opts.sim) {
    sim::LinkOptions linkOptions;
    linkOptions.pace = true;
    linkOptions.demoMotion = true;
    peer = sim::MakeSimulatedLink(sim::Model::kTs440, linkOptions);
  }
  std::string message;
  const int rc = common::RunOnTerminal(opts, std::move(peer), [&](common::Platform& platform) {
    vantrel::Vantrel app(platform, vantrel::Options{opts.device, opts.deviceGiven || opts.sim});
    const int code = app.Run();
    message = app.ExitMessage();
    return code;
  });
  // The terminal has been restored: say why the program ended.
  if (!message.empty()) std::fputs(message.c_str(), stderr);
  return rc;
}
