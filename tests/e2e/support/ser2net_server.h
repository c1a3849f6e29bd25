// The real ser2net serving one serial device (a pseudo-terminal) on a port
// of 127.0.0.1, for the end-to-end tests and the benchmarks: raw TCP or
// Telnet with RFC 2217. It runs as a child of the test, dies with it, and
// can be stopped and started again on the same port.
#pragma once

#include <sys/types.h>

#include <iosfwd>
#include <string>

namespace e2e {

class Ser2netServer {
 public:
  enum class Accepter { kRawTcp, kRfc2217 };

  // The ser2net program (PATH, then /usr/sbin), or "" when not installed.
  static std::string Program();

  // Serves `device` with the connector's line settings `line` (e.g.
  // "4800n82"). ser2net runs in `workDir`, where its configuration and its
  // log go too, so that nothing of it lands in the caller's directory.
  Ser2netServer(std::string device, Accepter accepter, std::string line, std::string workDir);
  ~Ser2netServer();  // Stop()
  Ser2netServer(const Ser2netServer&) = delete;
  Ser2netServer& operator=(const Ser2netServer&) = delete;

  // Starts ser2net and waits until it listens: the first time on a free
  // port (another one if that is taken meanwhile), later on the same port.
  // False (see error()) when it does not come up within timeoutMs.
  bool Start(int timeoutMs = 5000);
  // Ends it (SIGTERM, then SIGKILL); its connections close.
  void Stop();
  bool Running() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  int port() const { return port_; }
  // The --device text that reaches it: socket://... or rfc2217://...
  std::string Url() const;
  // The YAML configuration it runs with.
  std::string Configuration() const;
  const std::string& error() const { return error_; }
  std::string Log() const;  // what ser2net wrote (-d)

 private:
  bool StartOnce(int timeoutMs);
  bool Listening() const;  // a listening socket of the child on port_

  std::string device_;
  Accepter accepter_;
  std::string line_;
  std::string workDir_;
  int port_ = 0;
  pid_t pid_ = -1;
  std::string error_;
};

// "raw TCP" or "RFC 2217": gtest prints a test's parameter with it.
void PrintTo(Ser2netServer::Accepter accepter, std::ostream* os);

}  // namespace e2e
