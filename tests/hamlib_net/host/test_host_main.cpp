// A stand-in for the programs that will host the server: a fake radio that
// carries out every set request at once (on the snapshot itself) and prints
// each request it is given, so tests and benchmarks can drive the server
// with real Hamlib clients and see what reached the "transceiver".
//
//   hamlib_net_test_host --listen [HOST:]PORT [--model ts440|ts940]
//                        [--no-status] [--busy MS] [--timeout MS]
//
// Output lines: "listening on HOST port N" once bound, "request F 14074000
// -> 0" for each request carried out (with its result), "keyed at exit" when
// a client's keying was still owed an unkey when SIGTERM came.
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/app.h"
#include "common/clock.h"
#include "hamlib_net/rig_server.h"

namespace {

volatile sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

using namespace hamlib_net;

RadioSnapshot PowerOnState() {
  RadioSnapshot r;
  r.statusKnown = true;
  r.vfoA = {14'195'000, Mode::kUsb};
  r.vfoB = {7'050'000, Mode::kLsb};
  r.memoryChannel = 5;
  r.memory = {18'100'000, Mode::kCw};
  r.memoryTx = r.memory;
  return r;
}

// Carries a request out on the snapshot; memory channels are not written.
struct Applier {
  RadioSnapshot& r;
  RigError operator()(const SetFrequency& s) const { return Set(r.inUse, &Channel::hz, s.hz); }
  RigError operator()(const SetMode& s) const { return Set(r.inUse, &Channel::mode, s.mode); }
  RigError operator()(const SelectVfo& s) const {
    r.inUse = s.vfo;
    return RigError::kOk;
  }
  RigError operator()(const SetPtt& s) const {
    r.transmitting = s.on;
    return RigError::kOk;
  }
  RigError operator()(const SetSplit& s) const {
    r.split = s.on;
    if (s.on) r.txVfo = s.txVfo;
    return RigError::kOk;
  }
  RigError operator()(const SetSplitFrequency& s) const {
    return Set(r.TransmitVfo(), &Channel::hz, s.hz);
  }
  RigError operator()(const SetSplitMode& s) const {
    return Set(r.TransmitVfo(), &Channel::mode, s.mode);
  }
  RigError operator()(const SetVfoFrequency& s) const { return Set(s.vfo, &Channel::hz, s.hz); }
  RigError operator()(const SetVfoMode& s) const { return Set(s.vfo, &Channel::mode, s.mode); }
  RigError operator()(const SetRit& s) const {
    r.rit = s.hz != 0;
    r.offsetHz = s.hz;
    return RigError::kOk;
  }
  RigError operator()(const SetXit& s) const {
    r.xit = s.hz != 0;
    r.offsetHz = s.hz;
    return RigError::kOk;
  }
  template <typename Value>
  RigError Set(Vfo vfo, Value Channel::*field, Value value) const {
    if (vfo == Vfo::kMemory) return RigError::kRejected;
    Channel& c = vfo == Vfo::kA ? r.vfoA : r.vfoB;
    c.*field = value;
    return RigError::kOk;
  }
};

// Takes "--name VALUE" out of args; "" when absent.
std::string TakeOption(std::vector<char*>& args, const char* name) {
  for (std::size_t i = 1; i + 1 < args.size(); ++i) {
    if (std::strcmp(args[i], name) == 0) {
      std::string value = args[i + 1];
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
      return value;
    }
  }
  return "";
}

bool TakeFlag(std::vector<char*>& args, const char* name) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (std::strcmp(args[i], name) == 0) {
      args.erase(args.begin() + static_cast<long>(i));
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  const std::string model = TakeOption(args, "--model");
  const std::string busy = TakeOption(args, "--busy");
  const std::string timeout = TakeOption(args, "--timeout");
  const bool noStatus = TakeFlag(args, "--no-status");

  const common::AppInfo info{"hamlib_net_test_host", "serves a fake transceiver to Hamlib clients",
                             "none", false, true};
  common::AppOptions opts;
  if (auto code = common::ParseCommandLine(static_cast<int>(args.size()), args.data(), info, opts)) {
    return *code;
  }
  std::optional<common::TcpListener> listener;
  if (auto code = common::OpenListener(opts, listener)) return *code;
  if (!listener) {
    std::fprintf(stderr, "hamlib_net_test_host: --listen is required\n");
    return 2;
  }

  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);

  common::SystemClock clock;
  RigServerOptions options;
  options.serverName = "hamlib_net_test_host";
  if (!timeout.empty()) options.setTimeoutMs = std::stoi(timeout);
  const RigCaps& caps = model == "ts940" ? Ts940sCaps() : Ts440sCaps();
  RigServer server(clock, std::move(*listener), caps, options);
  RadioSnapshot radio = PowerOnState();
  radio.statusKnown = !noStatus;
  server.Publish(radio);
  std::printf("listening on %s\n", common::DescribeListenAddress(server.address()).c_str());
  std::fflush(stdout);

  const int busyMs = busy.empty() ? 0 : std::stoi(busy);
  while (!gStop) {
    clock.WaitUntil(clock.NowMs() + 1000);
    if (!server.HasRequest()) continue;
    // As a program in the middle of an exchange: queries are still served.
    if (busyMs > 0) {
      const std::int64_t until = clock.NowMs() + busyMs;
      while (!gStop && clock.NowMs() < until) clock.WaitUntil(until);
    }
    server.CarryOutRequests([&](const SetRequest& request) {
      const RigError result = std::visit(Applier{radio}, request);
      server.Publish(radio);
      std::printf("request %s -> %d\n", Describe(request).c_str(), -static_cast<int>(result));
      std::fflush(stdout);
      return result;
    });
  }
  if (server.KeyedByClient()) std::printf("keyed at exit\n");
  return 0;
}
