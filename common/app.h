// What both programs' main() share: the command line and running a program
// body on the real terminal, serial device and shell (or, with --sim, on an
// in-memory link to a simulated transceiver).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/device_address.h"
#include "common/listen_address.h"
#include "common/memory_serial.h"
#include "common/peer_address.h"
#include "common/platform.h"
#include "common/tcp_listener.h"
#include "common/trace.h"

namespace common {

// An option of one program that takes a value: "--name VALUE" or
// "--name=VALUE"; the last one given counts.
struct ValueOption {
  std::string name;          // "--log-command"
  std::string valueName;     // "CMD", for the usage text
  std::string help;          // one line for the usage text
  std::string defaultValue;  // the value when the option is not given
};

// An option of one program that takes no value: "--name".
struct FlagOption {
  std::string name;  // "--force"
  std::string help;  // one line for the usage text
};

struct AppInfo {
  std::string name;           // program name, e.g. "vantrel"
  std::string purpose;        // one line for the usage text
  std::string defaultDevice;  // usage text: which device is used without --device
  bool hasNoHandshake = false;  // offers --no-handshake
  bool hasListen = false;       // offers --listen (a Hamlib NET rigctl server)
  std::vector<ValueOption> valueOptions = {};  // the program's own options
  std::vector<FlagOption> flagOptions = {};    // the program's own options without a value
  std::string extraUsage = {};  // usage lines of options parsed before ParseCommandLine
};

struct AppOptions {
  std::string device;
  bool deviceGiven = false;
  std::optional<DeviceAddress> deviceAddress;  // --device as ParseCommandLine parsed it
  bool sim = false;
  bool noHandshake = false;
  std::optional<ListenAddress> listen;  // --listen [HOST:]PORT
  std::vector<IpNetwork> allow;         // --allow NETWORK/PREFIX, each one given
  // The value of each of AppInfo::valueOptions, by its name ("--log-command").
  std::map<std::string, std::string> values;
  // Each of AppInfo::flagOptions that was given, by its name ("--force").
  std::map<std::string, bool> flags;
  std::string trace;        // --trace FILE; empty when not given
  std::string configFile;   // the configuration file that was read; empty when none
  std::string programName;  // from AppInfo, for messages
};

// Usage text of the program (ends with a line end).
std::string UsageText(const AppInfo& info);

// Parses the configuration file (common/config_file.h) and then argv, so
// that the command line wins: every long option of the program but
// --config, --no-config, --help and --version is a key of the program's
// section, a flag taking yes or no. --config FILE reads another file,
// --no-config none. Returns an exit code when the program must stop at
// once (--help: usage on stdout, 0; --version: 0; unknown option, missing
// argument, a --device address of an unknown form, --sim with --device:
// the error and "Try 'PROGRAM --help'." on stderr, 2; any fault of the
// configuration file: one line naming the file and line, 2); nullopt to
// run.
std::optional<int> ParseCommandLine(int argc, char** argv, const AppInfo& info, AppOptions& out);

// Binds the address of --listen. Called after ParseCommandLine and before
// RunOnTerminal, so that an address that cannot be bound, or one that is
// not loopback while no --allow names who may connect, ends the program
// before the terminal is taken: one line "NAME: cannot listen on HOST port
// PORT: REASON" on stderr and the exit code 1. Returns nullopt to run on,
// with `listener` set when --listen was given.
std::optional<int> OpenListener(const AppOptions& opts, std::optional<TcpListener>& listener);

// Runs body on the real terminal: SystemClock, Terminal (ncursesw),
// TermiosSerialPort (NetSerialPort when --device is a socket:// or
// rfc2217:// address), SystemShell. When `peer` is non-null (--sim) the
// serial port is a MemorySerialPort connected to that peer instead.
// Restores the terminal on every way out: a return gives body's exit code;
// an exception prints its message after restoring and gives 1; a signal
// that ends the program (SIGTERM, SIGHUP, SIGUSR1, ...) gives 128 + the
// signal.
// With `trace` (--trace) the serial port is seen through it
// (common/serial_trace.h).
int RunOnTerminal(const AppOptions& opts, std::unique_ptr<LinkPeer> peer,
                  const std::function<int(Platform&)>& body, Trace* trace = nullptr);

// Opens the file of --trace. Called before RunOnTerminal, like OpenListener:
// a file that cannot be written ends the program before the terminal is
// taken, with "NAME: cannot write the trace: FILE: REASON" and the exit
// code 1. Returns nullopt to run on, with `trace` set when --trace was given.
std::optional<int> OpenTrace(const AppOptions& opts, std::unique_ptr<Trace>& trace);

}  // namespace common
