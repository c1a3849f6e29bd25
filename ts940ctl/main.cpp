// ts940ctl: full-screen controller for a Kenwood TS-940S on a serial CAT link.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "common/app.h"
#include "hamlib_net/rig_server.h"
#include "hamlib_net/server_options.h"
#include "sim/sim_link.h"
#include "ts940ctl/batch/memory_backup.h"
#include "ts940ctl/core/program.h"

int main(int argc, char** argv) {
  common::AppInfo info{"ts940ctl", "Operate a Kenwood TS-940S over its serial CAT link.",
                       "/dev/ttyS0", true, true};
  info.valueOptions = {{"--save-memory", "FILE", "read the 40 memory channels into a CHIRP CSV file (- stdout)", ""},
                       {"--load-memory", "FILE", "write and verify the channels of a CHIRP CSV file (- stdin)", ""},
                       hamlib_net::TxTimeoutOption()};
  common::AppOptions opts;
  if (auto rc = common::ParseCommandLine(argc, argv, info, opts)) return *rc;
  std::int64_t txTimeoutMs = 0;
  if (auto rc = hamlib_net::TakeTxTimeout(opts, txTimeoutMs)) return *rc;
  // The memory backup runs without the full screen.
  if (auto rc = ts940ctl::RunMemoryBatch(opts)) return *rc;
  // The server's port is bound before the terminal is taken: a port that
  // cannot be had ends the program with one line on stderr.
  std::optional<common::TcpListener> listener;
  if (auto rc = common::OpenListener(opts, listener)) return *rc;
  std::unique_ptr<common::Trace> trace;
  if (auto rc = common::OpenTrace(opts, trace)) return *rc;

  ts940ctl::Options options;
  if (opts.deviceGiven) options.device = opts.device;
  options.noHandshake = opts.noHandshake;

  std::unique_ptr<common::LinkPeer> peer;
  if (opts.sim) {
    sim::LinkOptions link;
    link.pace = true;
    link.demoMotion = true;
    peer = sim::MakeSimulatedLink(sim::Model::kTs940, link);
  }

  std::string message;
  const int rc = common::RunOnTerminal(opts, std::move(peer), [&](common::Platform& platform) {
    std::optional<hamlib_net::RigServer> server;
    if (listener) {
      hamlib_net::RigServerOptions serverOptions;
      serverOptions.serverName = "ts940ctl " PROJECT_VERSION;
      serverOptions.txTimeoutMs = txTimeoutMs;
      serverOptions.allow = opts.allow;
      serverOptions.trace = trace.get();
      server.emplace(platform.clock, std::move(*listener), hamlib_net::Ts940sCaps(), serverOptions);
    }
    ts940ctl::Ts940Ctl app(platform, options);
    if (server) app.SetServer(&*server);
    const int code = app.Run();
    message = app.ExitMessage();
    return code;
  }, trace.get());
  // The terminal has been restored: repeat what the last screen said.
  if (!message.empty()) std::fputs(message.c_str(), stderr);
  return rc;
}
