// vantrel: operate a Kenwood TS-440S from the PC over its serial CAT link.
#include <cctype>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/app.h"
#include "common/files.h"
#include "hamlib_net/rig_caps.h"
#include "hamlib_net/rig_server.h"
#include "hamlib_net/server_options.h"
#include "sim/sim_link.h"
#include "vantrel/batch/memory_csv.h"
#include "vantrel/core/program.h"

int main(int argc, char** argv) {
  common::AppInfo info{"vantrel", "Operate a Kenwood TS-440S over its serial CAT link.",
                       "/dev/ttyS0 or /dev/ttyS1, from the port stored in vantrel.def", false, true};
  info.valueOptions = {{"--log-command", "CMD", "command line that F7 (LOG) runs (default: LOG)", "LOG"},
                       {"--cntl-command", "CMD", "command line that F8 (CNTL) runs (default: CNTL)", "CNTL"},
                       hamlib_net::TxTimeoutOption()};
  info.extraUsage = vantrel::kMemoryCsvUsage;
  // The memory file conversions run without the full screen and the radio.
  if (auto code = vantrel::RunMemoryCsvCommand(argc, argv, info)) return *code;
  common::AppOptions opts;
  if (auto code = common::ParseCommandLine(argc, argv, info, opts)) return *code;
  std::int64_t txTimeoutMs = 0;
  if (auto rc = hamlib_net::TakeTxTimeout(opts, txTimeoutMs)) return *rc;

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
  // A save cut short by SIGKILL or a power loss leaves its temporary file
  // ("NAME.MRY.tmp-XXXXXX") beside the memory file, which is intact: with the
  // lock held no save of ours is running, so those are removed.
  common::RemoveStaleTemporaries(".", [](std::string_view name) {
    if (name.size() <= 4) return false;
    std::string ext(name.substr(name.size() - 4));
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ext == ".MRY";
  });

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
      // Long enough for the longest offset change INCR steps (-1.27 to +1.27
      // kHz: 254 steps of some 30 ms each), on a busy machine too.
      serverOptions.setTimeoutMs = 12000;
      serverOptions.txTimeoutMs = txTimeoutMs;
      serverOptions.allow = opts.allow;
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
