// vantrel: operate a Kenwood TS-440S from the PC over its serial CAT link.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "common/app.h"
#include "common/files.h"
#include "hamlib_net/rig_caps.h"
#include "hamlib_net/rig_server.h"
#include "sim/sim_link.h"
#include "vantrel/core/program.h"

int main(int argc, char** argv) {
  common::AppInfo info{"vantrel", "Operate a Kenwood TS-440S over its serial CAT link.",
                       "/dev/ttyS0 or /dev/ttyS1, from the port stored in vantrel.def", false, true};
  info.valueOptions = {{"--log-command", "CMD", "command line that F7 (LOG) runs (default: LOG)", "LOG"},
                       {"--cntl-command", "CMD", "command line that F8 (CNTL) runs (default: CNTL)", "CNTL"}};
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

  // The server's port is bound before the terminal is taken.
  std::optional<common::TcpListener> listener;
  if (auto code = common::OpenListener(opts, listener)) return *code;
  std::unique_ptr<common::Trace> trace;
  if (auto code = common::OpenTrace(opts, trace)) return *code;

  std::unique_ptr<common::LinkPeer> peer;
  if (opts.sim) {
    sim::LinkOptions linkOptions;
    linkOptions.pace = true;
    linkOptions.demoMotion = true;
    peer = sim::MakeSimulatedLink(sim::Model::kTs440, linkOptions);
  }
  std::string message;
  const int rc = common::RunOnTerminal(opts, std::move(peer), [&](common::Platform& platform) {
    std::optional<hamlib_net::RigServer> server;
    if (listener) {
      hamlib_net::RigServerOptions serverOptions;
      serverOptions.serverName = "vantrel " PROJECT_VERSION;
      // Long enough for the longest offset change INCR steps (-1.27 to +1.27 kHz).
      serverOptions.setTimeoutMs = 8000;
      serverOptions.trace = trace.get();
      server.emplace(platform.clock, std::move(*listener), hamlib_net::Ts440sCaps(), serverOptions);
    }
    vantrel::Options options{opts.device, opts.deviceGiven || opts.sim};
    options.logCommand = opts.values["--log-command"];
    options.cntlCommand = opts.values["--cntl-command"];
    options.server = server ? &*server : nullptr;
    vantrel::Vantrel app(platform, options);
    const int code = app.Run();
    message = app.ExitMessage();
    return code;
  }, trace.get());
  // The terminal has been restored: say why the program ended.
  if (!message.empty()) std::fputs(message.c_str(), stderr);
  return rc;
}
