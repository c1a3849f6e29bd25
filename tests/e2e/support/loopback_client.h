// A client socket on the IPv4 loopback for the server tests: what a real
// client does, plus what a misbehaving one does (stop reading, reset).
#pragma once

#include <cstddef>
#include <string>

namespace e2e {

// A port on 127.0.0.1 that nobody listens on just now (another program may
// still take it before the caller binds it: callers retry on "in use").
int FreeLoopbackPort();

// A port of 127.0.0.1 held by a listening socket while the object lives: the
// busy port another program is to be refused.
class BusyLoopbackPort {
 public:
  BusyLoopbackPort();
  ~BusyLoopbackPort();
  BusyLoopbackPort(const BusyLoopbackPort&) = delete;
  BusyLoopbackPort& operator=(const BusyLoopbackPort&) = delete;
  int port() const { return port_; }  // 0 when no socket could listen

 private:
  int fd_ = -1;
  int port_ = 0;
};

class LoopbackClient {
 public:
  // Connects to 127.0.0.1:port; receiveBuffer > 0 shrinks the socket's
  // receive buffer, so that a client that stops reading fills up soon.
  explicit LoopbackClient(int port, int receiveBuffer = 0);
  ~LoopbackClient();
  LoopbackClient(const LoopbackClient&) = delete;
  LoopbackClient& operator=(const LoopbackClient&) = delete;

  bool connected() const { return connected_; }
  // False when the connection has broken.
  bool Send(const std::string& bytes);
  // Reads until `expected` bytes came, nothing more came for timeoutMs (0:
  // what is there now), or the server closed (`ended` then true).
  std::string Read(std::size_t expected, int timeoutMs, bool* ended = nullptr);
  void Close();
  // Closes with a reset instead of an orderly end.
  void Reset();

 private:
  int fd_ = -1;
  bool connected_ = false;
};

}  // namespace e2e
