#include "common/app.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <string_view>

#include "common/clock.h"
#include "common/config_file.h"
#include "common/crash_unkey.h"
#include "common/device_address.h"
#include "common/net_serial.h"
#include "common/screen.h"
#include "common/serial.h"
#include "common/serial_trace.h"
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
  for (const FlagOption& option : info.flagOptions) {
    u += "  " + option.name + "\n";
    u += "                  " + option.help + "\n";
  }
  u += info.extraUsage;
  u += "  --trace FILE    write what goes over the serial link and the network to\n";
  u += "                  FILE, with times in ms (cut over to FILE.1 at 16 MiB)\n";
  u += "  --config FILE   read the configuration from FILE\n";
  u += "                  (default: ~/.config/kenwood-cat/config)\n";
  u += "  --no-config     read no configuration file\n";
  u += "  --version       print the version and exit\n";
  u += "  --help          print this help and exit\n";
  return u;
}

namespace {

// One long option of the program as the command line and the configuration
// file take it.
struct KnownOption {
  std::string name;       // "--device"
  bool takesValue = false;
  std::string valueName;  // what "needs ..." names when the value is missing
};

// Every long option of the program that the configuration file may hold
// too: the shared ones and the program's own.
std::vector<KnownOption> OptionTable(const AppInfo& info) {
  std::vector<KnownOption> table = {{"--device", true, "a path"}, {"--sim", false, ""}};
  if (info.hasNoHandshake) table.push_back({"--no-handshake", false, ""});
  if (info.hasListen) table.push_back({"--listen", true, "[HOST:]PORT"});
  if (info.hasListen) table.push_back({"--allow", true, "NETWORK/PREFIX"});
  table.push_back({"--trace", true, "FILE"});
  for (const ValueOption& option : info.valueOptions) table.push_back({option.name, true, option.valueName});
  for (const FlagOption& option : info.flagOptions) table.push_back({option.name, false, ""});
  return table;
}

// The programs whose sections the configuration file may have.
const std::vector<std::string> kConfigSections = {"vantrel", "ts940ctl"};

// An option as given: on the command line (origin empty) or in the
// configuration file (origin "PATH:LINE").
struct Setting {
  const KnownOption* known;
  std::string value;  // a flag's is "yes" or "no"
  std::string origin;
};

}  // namespace

std::optional<int> ParseCommandLine(int argc, char** argv, const AppInfo& info, AppOptions& out) {
  out.programName = info.name;
  for (const ValueOption& option : info.valueOptions) out.values[option.name] = option.defaultValue;
  auto bad = [&](const std::string& message) {
    std::cerr << info.name << ": " << message << "\nTry '" << info.name << " --help'.\n";
    return std::optional<int>(2);
  };
  auto badConfig = [&](const std::string& message) {
    std::cerr << info.name << ": " << message << "\n";
    return std::optional<int>(2);
  };
  const std::vector<KnownOption> table = OptionTable(info);

  // The command line, read first for --config and --no-config and applied
  // after the file.
  std::vector<Setting> given;
  std::optional<std::string> configPath;
  bool noConfig = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << UsageText(info);
      return 0;
    }
    if (arg == "--version") {
      std::cout << info.name << " (" PACKAGE_NAME ") " PROJECT_VERSION "\n";
      return 0;
    }
    if (arg == "--no-config") {
      noConfig = true;
      continue;
    }
    std::optional<std::string> value;
    if (TakeOption(argc, argv, i, "--config", value)) {
      if (!value || value->empty()) return bad("option --config needs FILE");
      configPath = *value;
      continue;
    }
    const KnownOption* matched = nullptr;
    for (const KnownOption& known : table) {
      if (known.takesValue ? TakeOption(argc, argv, i, known.name, value) : arg == known.name) {
        matched = &known;
        break;
      }
    }
    if (matched == nullptr) {
      if (!arg.empty() && arg[0] == '-') return bad("unknown option " + arg);
      return bad("unexpected argument " + arg);
    }
    if (matched->takesValue && (!value || value->empty())) {
      return bad("option " + matched->name + " needs " + matched->valueName);
    }
    given.push_back({matched, matched->takesValue ? *value : "yes", ""});
  }

  std::vector<Setting> settings;
  const std::string path = noConfig ? "" : configPath.value_or(DefaultConfigPath());
  if (!path.empty()) {
    const ConfigSection section = ReadConfigSection(path, info.name, kConfigSections, !configPath);
    if (!section.ok()) return badConfig(section.error);
    for (const ConfigEntry& entry : section.entries) {
      const std::string origin = path + ":" + std::to_string(entry.line);
      auto known = std::find_if(table.begin(), table.end(),
                               [&](const KnownOption& s) { return s.name == "--" + entry.key; });
      if (known == table.end()) {
        return badConfig(origin + ": unknown key '" + entry.key + "' in [" + info.name + "]");
      }
      if (known->takesValue) {
        if (entry.value.empty()) return badConfig(origin + ": " + entry.key + " needs " + known->valueName);
        settings.push_back({&*known, entry.value, origin});
        continue;
      }
      const std::optional<bool> on = ParseConfigBool(entry.value);
      if (!on) return badConfig(origin + ": " + entry.key + " takes yes or no, not '" + entry.value + "'");
      settings.push_back({&*known, *on ? "yes" : "no", origin});
    }
    out.configFile = path;
  }
  settings.insert(settings.end(), given.begin(), given.end());

  // Applied in order: the file's, then the command line's; the last counts.
  std::string deviceOrigin, simOrigin;
  auto fail = [&](const Setting& s, const std::string& message) {
    if (s.origin.empty()) return bad("option " + s.known->name + " " + message);
    return badConfig(s.origin + ": " + s.known->name.substr(2) + " " + message);
  };
  for (const Setting& s : settings) {
    const std::string& name = s.known->name;
    const bool on = s.value == "yes";
    if (name == "--device") {
      out.device = s.value;
      out.deviceGiven = true;
      deviceOrigin = s.origin;
      std::string error;
      out.deviceAddress = ParseDeviceAddress(out.device, error);
      if (!out.deviceAddress) {
        if (s.origin.empty()) return bad("--device " + error);
        return badConfig(s.origin + ": device " + error);
      }
    } else if (name == "--sim") {
      out.sim = on;
      simOrigin = s.origin;
    } else if (name == "--no-handshake") {
      out.noHandshake = on;
    } else if (name == "--listen") {
      std::string error;
      out.listen = ParseListenAddress(s.value, error);
      if (!out.listen) return fail(s, s.value + ": " + error);
    } else if (name == "--allow") {
      // Each one given counts, from the file and the command line alike.
      std::string error;
      const std::optional<IpNetwork> parsed = ParseIpNetwork(s.value, error);
      if (!parsed) return fail(s, s.value + ": " + error);
      out.allow.push_back(*parsed);
    } else if (name == "--trace") {
      out.trace = s.value;
    } else if (s.known->takesValue) {
      out.values[name] = s.value;
    } else {
      out.flags[name] = on;
    }
  }
  // The simulated transceiver has no device: both from the same place is a
  // mistake; otherwise the command line's choice wins over the file's.
  if (out.sim && out.deviceGiven) {
    const bool simGiven = simOrigin.empty(), deviceOnCommandLine = deviceOrigin.empty();
    if (simGiven == deviceOnCommandLine) {
      if (simGiven) return bad("--sim and --device cannot be used together");
      return badConfig(path + ": sim and device cannot be used together");
    }
    if (simGiven) {
      out.device.clear();
      out.deviceGiven = false;
      out.deviceAddress.reset();
    } else {
      out.sim = false;
    }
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
  if (listener) {
    // Port 0 lets the kernel choose: the clients need to know which one.
    if (opts.listen->port == 0) {
      std::cerr << prefix << "listening on " << DescribeListenAddress(listener->address()) << "\n";
    }
    return std::nullopt;
  }
  std::cerr << prefix << "cannot listen on " << DescribeListenAddress(*opts.listen) << ": " << error
            << "\n";
  return 1;
}

std::optional<int> OpenTrace(const AppOptions& opts, std::unique_ptr<Trace>& trace) {
  if (opts.trace.empty()) return std::nullopt;
  std::string error;
  trace = Trace::Open(opts.trace, error);
  if (trace) {
    trace->Note(opts.programName, "started (" PACKAGE_NAME " " PROJECT_VERSION ")");
    return std::nullopt;
  }
  const std::string prefix = opts.programName.empty() ? "" : opts.programName + ": ";
  std::cerr << prefix << "cannot write the trace: " << error << "\n";
  return 1;
}

int RunOnTerminal(const AppOptions& opts, std::unique_ptr<LinkPeer> peer,
                  const std::function<int(Platform&)>& body, Trace* trace) {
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
  std::unique_ptr<SerialPort> underneath;  // the traced port, while `serial` traces it
  if (trace != nullptr) {
    underneath = std::move(serial);
    serial = std::make_unique<TracingSerialPort>(*underneath, *trace);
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
