// A listening TCP socket and the connections it accepts. Every socket is
// non-blocking and closed on exec: no call here ever waits.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/listen_address.h"
#include "common/peer_address.h"

namespace common {

// One accepted connection.
class TcpStream {
 public:
  TcpStream() = default;
  explicit TcpStream(int fd) : fd_(fd) {}
  ~TcpStream();
  TcpStream(TcpStream&& other) noexcept;
  TcpStream& operator=(TcpStream&& other) noexcept;
  TcpStream(const TcpStream&) = delete;
  TcpStream& operator=(const TcpStream&) = delete;

  int fd() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  void Close();

  enum class ReadStatus { kData, kWouldBlock, kEnded, kFailed };
  struct ReadResult {
    ReadStatus status;
    std::size_t bytes = 0;
  };
  // Reads what has arrived, up to `size` bytes. kEnded: the peer closed its
  // side; kFailed: the connection broke (reset, error).
  ReadResult Read(char* buffer, std::size_t size);
  // Sends as much of `bytes` as the kernel takes now; returns how much, or
  // nullopt when the connection broke. Never raises SIGPIPE.
  std::optional<std::size_t> Write(std::string_view bytes);
  // The address of the far end, "127.0.0.1:40112" or "[::1]:40112"; "?"
  // when it cannot be had.
  std::string PeerName() const;

 private:
  int fd_ = -1;
};

class TcpListener {
 public:
  // Binds and listens on `address` (a name is resolved first; the first of
  // its addresses that can be bound is used). On failure returns nullopt and
  // sets `error` to the reason, e.g. "Address already in use".
  static std::optional<TcpListener> Open(const ListenAddress& address, std::string& error);

  ~TcpListener();
  TcpListener(TcpListener&& other) noexcept;
  TcpListener& operator=(TcpListener&& other) noexcept;
  TcpListener(const TcpListener&) = delete;
  TcpListener& operator=(const TcpListener&) = delete;

  int fd() const { return fd_; }
  // The address as given, with the port the kernel chose when it was 0.
  const ListenAddress& address() const { return address_; }
  // Whether only this host can connect: the socket is bound to a loopback
  // address (127.0.0.0/8, ::1).
  bool OnLoopback() const;
  struct Accepted {
    TcpStream stream;             // open when a connection was waiting
    bool outOfResources = false;  // one is waiting, but no descriptor is left for it
    IpAddress peer;               // who connected (with an open stream)
  };
  // A connection that is waiting to be accepted, with TCP_NODELAY set since
  // answers are short lines.
  Accepted Accept();

 private:
  TcpListener(int fd, ListenAddress address) : fd_(fd), address_(std::move(address)) {}
  int fd_ = -1;
  ListenAddress address_;
};

}  // namespace common
