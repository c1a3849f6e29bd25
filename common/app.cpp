#include "common/app.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string_view>

#include "common/clock.h"
#include "common/crash_unkey.h"
#include "common/device_address.h"
#include "common/net_serial.h"
#include "common/screen.h"
#include "common/serial.h"
#include "common/shell.h"
#include "common/terminal.h"

#ifndef PROJECT_VERSION
#define PROJECT_VERSION "0.0.0"
#endif
#ifndef PACKAGE_NAME
#define PACKAGE_NAME "kenwood-cat"
#endif

namespace common {

namespace {

// True when argv[i] is the option `name`, as "NAME VALUE" (the value is the
// next argument, and i moves onto it) or "NAME=VALUE"; `value` is then what
// was given, or nullopt when no argument follows.
bool TakeOption(int argc, char** argv, int& i, const std::string& name, std::optional<std::string>& value) {
  const std::string_view arg = argv[i];
  value.reset();
  if (arg == name) {
    if (i + 1 < argc) value = argv[++i];
    return true;
  }
  if (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=') {
    value = std::string(arg.substr(name.size() + 1));
    return true;
  }
  return false;
}

}  // namespace

std::string UsageText(const AppInfo& info) {
  std::string u = "Usage: " + info.name + " [options]\n";
  if (!info.purpose.empty()) u += info.purpose + "\n";
  u += "\nOptions:\n";
  u += "  --device DEVICE serial device of the transceiver: a path, or a device\n";
  u += "                  served over the network (ser2net): socket://HOST:PORT\n";
  u += "                  for raw TCP, rfc2217://HOST:PORT for RFC 2217\n";
  u += "                  (default: " + info.defaultDevice + ")\n";
  u += "  --sim           run against a built-in simulated transceiver\n";
  if (info.hasNoHandshake) u += "  --no-handshake  do not wait for CTS and DSR\n";
  if (info.hasListen) {
    u += "  --listen [HOST:]PORT\n";
    u += "                  serve Hamlib NET rigctl clients (rig model 2) on PORT;\n";
    u += "                  HOST defaults to 127.0.0.1, IPv6 in brackets: [::1]:4532\n";
    u += "  --allow NETWORK/PREFIX\n";
    u += "                  let clients in NETWORK connect besides loopback, e.g.\n";
    u += "                  192.168.1.0/24 (repeatable); needed for a HOST that is\n";
    u += "                  not loopback\n";
  }
  for (const ValueOption& option : info.valueOptions) {
    u += "  " + option.name + " " + option.valueName + "\n";
    u += "                  " + option.help + "\n";
  }
  u += info.extraUsage;
  u += "  --version       print the version and exit\n";
  u += "  --help          print this help and exit\n";
  return u;
}

std::optional<int> ParseCommandLine(int argc, char** argv, const AppInfo& info, AppOptions& out) {
  out.programName = info.name;
  for (const ValueOption& option : info.valueOptions) out.values[option.name] = option.defaultValue;
  auto bad = [&](const std::string& message) {
    std::cerr << info.name << ": " << message << "\n" << UsageText(info);
    return std::optional<int>(2);
  };
  // A program's own option with its value; false when argv[i] is none of them.
  std::optional<int> failed;
  auto takeValueOption = [&](int& i) {
    for (const ValueOption& option : info.valueOptions) {
      std::optional<std::string> value;
      if (!TakeOption(argc, argv, i, option.name, value)) continue;
      if (!value || value->empty()) {
        failed = bad("option " + option.name + " needs " + option.valueName);
      } else {
        out.values[option.name] = *value;
      }
      return true;
    }
    return false;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (takeValueOption(i)) {
      if (failed) return failed;
      continue;
    }
    if (arg == "--help" || arg == "-h") {
      std::cout << UsageText(info);
      return 0;
    }
    if (arg == "--version") {
      std::cout << info.name << " (" PACKAGE_NAME ") " PROJECT_VERSION "\n";
      return 0;
    }
    if (arg == "--sim") {
      out.sim = true;
    } else if (arg == "--no-handshake" && info.hasNoHandshake) {
      out.noHandshake = true;
    } else if (std::optional<std::string> text; info.hasListen && TakeOption(argc, argv, i, "--listen", text)) {
      if (!text) return bad("option --listen needs [HOST:]PORT");
      std::string error;
      out.listen = ParseListenAddress(*text, error);
      if (!out.listen) return bad("option --listen " + *text + ": " + error);
    } else if (std::optional<std::string> network; info.hasListen && TakeOption(argc, argv, i, "--allow", network)) {
      if (!network) return bad("option --allow needs NETWORK/PREFIX");
      std::string error;
      const std::optional<IpNetwork> parsed = ParseIpNetwork(*network, error);
      if (!parsed) return bad("option --allow " + *network + ": " + error);
      out.allow.push_back(*parsed);
    } else if (arg == "--device") {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') return bad("option --device needs a path");
      out.device = argv[++i];
      out.deviceGiven = true;
    } else if (arg.rfind("--device=", 0) == 0) {
      out.device = arg.substr(9);
      if (out.device.empty()) return bad("option --device needs a path");
      out.deviceGiven = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return bad("unknown option " + arg);
    } else {
      return bad("unexpected argument " + arg);
    }
  }
  if (out.deviceGiven) {
    std::string error;
    out.deviceAddress = ParseDeviceAddress(out.device, error);
    if (!out.deviceAddress) return bad("--device " + error);
  }
  return std::nullopt;
}

std::optional<int> OpenListener(const AppOptions& opts, std::optional<TcpListener>& listener) {
  if (!opts.listen) return std::nullopt;
  std::string error;
  listener = TcpListener::Open(*opts.listen, error);
  const std::string prefix = opts.programName.empty() ? "" : opts.programName + ": ";
  if (listener && !listener->OnLoopback() && opts.allow.empty()) {
    // A transmitter on the network: who may key it is named, never implied.
    listener.reset();
    std::cerr << prefix << "will not listen on " << DescribeListenAddress(*opts.listen)
              << ": it is not a loopback address; name the clients' network with --allow NETWORK/PREFIX\n";
    return 1;
  }
  if (listener) return std::nullopt;
  std::cerr << prefix << "cannot listen on " << DescribeListenAddress(*opts.listen) << ": " << error
            << "\n";
  return 1;
}

int RunOnTerminal(const AppOptions& opts, std::unique_ptr<LinkPeer> peer,
                  const std::function<int(Platform&)>& body) {
  const std::string prefix = opts.programName.empty() ? "" : opts.programName + ": ";
  SystemClock clock;
  Screen screen;
  std::unique_ptr<SerialPort> serial;
  if (peer) {
    auto memory = std::make_unique<MemorySerialPort>(clock);
    memory->SetPeer(peer.get());
    serial = std::move(memory);
  } else if (opts.deviceAddress && opts.deviceAddress->IsNetwork()) {
    serial = std::make_unique<NetSerialPort>(clock, *opts.deviceAddress);
  } else {
    serial = std::make_unique<TermiosSerialPort>();
  }
  int code = 1;
  std::string error;
  try {
    Terminal terminal(screen, clock);
    // Unattended (--listen) the shell's message goes after a few seconds.
    SystemShell shell([&] { terminal.Suspend(); }, [&] { terminal.Resume(); }, true, opts.listen ? 5000 : -1);
    clock.AddWakeSource(&terminal);
    clock.AddWakeSource(serial.get());
    clock.SetBeforeWait([&] { terminal.Render(); });
    Platform platform{screen, terminal, clock, *serial, shell};
    try {
      code = body(platform);
    } catch (...) {
      clock.SetBeforeWait(nullptr);
      clock.RemoveWakeSource(&terminal);
      throw;
    }
    clock.SetBeforeWait(nullptr);
    clock.RemoveWakeSource(&terminal);
    serial->Close();
    // The terminal is restored here, as `terminal` goes out of scope.
  } catch (const TerminationRequested& t) {
    code = 128 + t.signal;
  } catch (const std::exception& e) {
    error = e.what();
    code = 1;
  } catch (...) {
    error = "unexpected error";
    code = 1;
  }
  // An ending signal or an error that left the set keyed (the program unkeys
  // for its clients itself, but not for the operator's own transmit key).
  CrashUnkey();
  if (serial) serial->Close();
  if (!error.empty()) std::cerr << prefix << error << "\n";
  return code;
}

}  // namespace common
