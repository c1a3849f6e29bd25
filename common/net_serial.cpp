#include "common/net_serial.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/crash_unkey.h"

namespace common {

namespace {

// Keepalive probes on an idle connection: the first after this many seconds
// of silence, then every kKeepaliveIntervalS; kUserTimeoutMs ends it.
constexpr int kKeepaliveIdleS = 5;
constexpr int kKeepaliveIntervalS = 2;
// What one look at the socket reads at most, so that a flood cannot hold
// the program; the rest is read at the next look.
constexpr int kMaxChunksPerLook = 16;

using AddressList = std::unique_ptr<addrinfo, void (*)(addrinfo*)>;

AddressList NoAddresses() { return AddressList(nullptr, freeaddrinfo); }

// A name lookup on a helper thread (getaddrinfo cannot be asked not to
// block). The thread owns a share of this, so an abandoned lookup finishes
// and cleans up by itself.
struct Lookup {
  std::mutex mutex;
  bool done = false;
  int rc = 0;
  int err = 0;
  addrinfo* result = nullptr;
  int pipe[2] = {-1, -1};  // a byte arrives on pipe[0] when done
  ~Lookup() {
    if (result) freeaddrinfo(result);
    for (int fd : pipe) {
      if (fd >= 0) ::close(fd);
    }
  }
};

std::string LookupError(int rc, int err) {
  return rc == EAI_SYSTEM ? std::strerror(err) : gai_strerror(rc);
}

// Resolves host and port: the addresses, or none with the reason in
// `error` or with `timedOut` set when the deadline passed first.
AddressList Resolve(Clock& clock, const std::string& host, int port, std::int64_t deadlineMs,
                    const std::function<bool()>& interrupted, std::string& error, bool& timedOut) {
  const std::string service = std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  if (rc == 0) return AddressList(list, freeaddrinfo);
  if (rc != EAI_NONAME) {
    error = LookupError(rc, errno);
    return NoAddresses();
  }

  auto lookup = std::make_shared<Lookup>();
  if (::pipe2(lookup->pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::strerror(errno);
    return NoAddresses();
  }
  hints.ai_flags = AI_NUMERICSERV;
  // The helper takes no signals: they belong to the program's own thread.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  try {
    std::thread([lookup, host, service, hints] {
      addrinfo* result = nullptr;
      const int rc = getaddrinfo(host.c_str(), service.c_str(), &hints, &result);
      const int err = errno;
      {
        std::lock_guard<std::mutex> lock(lookup->mutex);
        lookup->rc = rc;
        lookup->err = err;
        lookup->result = rc == 0 ? result : nullptr;
        lookup->done = true;
      }
      const char byte = 1;
      if (::write(lookup->pipe[1], &byte, 1) < 0) {
        // The waiting side looks at `done` whenever it wakes.
      }
    }).detach();
  } catch (const std::system_error& e) {
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    error = e.what();
    return NoAddresses();
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);

  ScopedFdWake wait(clock, lookup->pipe[0]);
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(lookup->mutex);
      if (lookup->done) {
        if (lookup->rc != 0) {
          error = LookupError(lookup->rc, lookup->err);
          return NoAddresses();
        }
        AddressList found(lookup->result, freeaddrinfo);
        lookup->result = nullptr;
        return found;
      }
    }
    if (clock.NowMs() >= deadlineMs) {
      timedOut = true;
      return NoAddresses();
    }
    clock.WaitUntil(deadlineMs);
    if (interrupted()) return NoAddresses();
  }
}

// Closes a descriptor on the way out unless released.
struct FdOwner {
  int fd = -1;
  ~FdOwner() {
    if (fd >= 0) ::close(fd);
  }
  int Release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

void SetOption(int fd, int level, int name, int value) {
  ::setsockopt(fd, level, name, &value, sizeof value);
}

}  // namespace

NetSerialPort::NetSerialPort(Clock& clock, DeviceAddress address)
    : clock_(clock), address_(std::move(address)) {}

NetSerialPort::~NetSerialPort() { Abort(); }

std::string NetSerialPort::Where() const {
  const bool v6 = address_.host.find(':') != std::string::npos;
  return (v6 ? "[" + address_.host + "]" : address_.host) + " port " + std::to_string(address_.port);
}

void NetSerialPort::Fail(SerialErrorKind kind, const std::string& message) {
  Abort();
  throw SerialError(kind, message);
}

int NetSerialPort::Connect(std::int64_t deadlineMs) {
  std::string error;
  bool timedOut = false;
  AddressList list =
      Resolve(clock_, address_.host, address_.port, deadlineMs, [this] { return OpenInterrupted(); }, error, timedOut);
  if (!list && !timedOut && error.empty()) ThrowAbandoned();
  if (!list && !timedOut) {
    throw SerialError(SerialErrorKind::kNoDevice,
                      "cannot find the host " + address_.host + ": " + error);
  }
  int lastError = 0;
  for (addrinfo* a = list.get(); a && !timedOut; a = a->ai_next) {
    FdOwner socket;
    socket.fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (socket.fd < 0) {
      lastError = errno;
      continue;
    }
    if (::connect(socket.fd, a->ai_addr, a->ai_addrlen) != 0) {
      if (errno != EINPROGRESS) {
        lastError = errno;
        continue;
      }
      ScopedFdWake wait(clock_, socket.fd);
      wait.writable = true;
      for (;;) {
        pollfd p{socket.fd, POLLOUT, 0};
        if (::poll(&p, 1, 0) > 0) break;
        if (clock_.NowMs() >= deadlineMs) {
          timedOut = true;
          break;
        }
        clock_.WaitUntil(deadlineMs);
        if (OpenInterrupted()) ThrowAbandoned();
      }
      if (timedOut) break;
      int err = 0;
      socklen_t len = sizeof err;
      if (::getsockopt(socket.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
      if (err != 0) {
        lastError = err;
        continue;
      }
    }
    return socket.Release();
  }
  const std::string where = Where();
  if (timedOut) {
    throw SerialError(SerialErrorKind::kNoDevice,
                      "no connection to " + where + " within " +
                          std::to_string(kOpenTimeoutMs / 1000) + " s");
  }
  throw SerialError(SerialErrorKind::kNoDevice, "cannot connect to " + where + ": " +
                                                    std::strerror(lastError ? lastError : EHOSTUNREACH));
}

void NetSerialPort::Open(const SerialSettings& settings) {
  Close();
  lastWriteMs_ = 0;
  const std::int64_t deadline = clock_.NowMs() + kOpenTimeoutMs;
  const int fd = Connect(deadline);
  // Commands go out at once, not gathered into fuller segments; a peer that
  // went silent is found even while the program only listens.
  SetOption(fd, IPPROTO_TCP, TCP_NODELAY, 1);
  SetOption(fd, SOL_SOCKET, SO_KEEPALIVE, 1);
  SetOption(fd, IPPROTO_TCP, TCP_KEEPIDLE, kKeepaliveIdleS);
  SetOption(fd, IPPROTO_TCP, TCP_KEEPINTVL, kKeepaliveIntervalS);
  SetOption(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, kUserTimeoutMs);
  fd_ = fd;
  SetCrashUnkeyDevice(fd_);
  maybeInput_ = true;
  if (address_.kind != DeviceAddress::Kind::kRfc2217) return;

  rfc2217::LineSettings line;
  line.baud = static_cast<std::uint32_t>(settings.baud);
  line.stopBits = settings.stopBits == 2 ? 2 : 1;
  line.ctsFlowControl = settings.ctsFlowControl;
  session_.emplace(line);
  unsent_ = session_->Start();
  Negotiate(deadline);
  CheckAnswers(settings);
}

void NetSerialPort::Negotiate(std::int64_t deadlineMs) {
  const std::string raw = "socket://" + address_.text.substr(address_.text.find("://") + 3);
  ScopedFdWake wait(clock_, fd_);
  for (;;) {
    Pump();
    if (!lost_.empty()) {
      // ser2net says why in a line of text before it closes (its device
      // cannot be opened, the port is in use).
      std::string said;
      for (char c : buffer_.View()) {
        if (c >= ' ' && c <= '~' && said.size() < 100) said += c;
      }
      Fail(SerialErrorKind::kNoDevice,
           said.empty() ? "connection to " + Where() + " lost: " + lost_
                        : Where() + " closed the connection: " + said);
    }
    if (session_->comPort() == rfc2217::Session::ComPort::kRefused) {
      Fail(SerialErrorKind::kOther, Where() +
                                        " refuses the Com Port Control Option (RFC 2217); for a "
                                        "raw TCP port use " + raw);
    }
    const bool agreed = session_->comPort() == rfc2217::Session::ComPort::kAccepted;
    if (agreed && session_->LineSettingsAnswered()) return;
    if (clock_.NowMs() >= deadlineMs) {
      // A server that agreed but does not answer every setting is used as is.
      if (agreed) return;
      Fail(SerialErrorKind::kOther, "no RFC 2217 answer from " + Where() + " within " +
                                        std::to_string(kOpenTimeoutMs / 1000) +
                                        " s; for a raw TCP port use " + raw);
    }
    wait.writable = WantsRoomToWrite();
    clock_.WaitUntil(deadlineMs);
    if (OpenInterrupted()) {
      Abort();
      ThrowAbandoned();
    }
  }
}

void NetSerialPort::ThrowAbandoned() const {
  throw SerialError(SerialErrorKind::kOther, "the connection to " + Where() + " was abandoned at a key");
}

void NetSerialPort::CheckAnswers(const SerialSettings& settings) {
  // An answer of 0 means "not known". A different stop-bit count is let
  // pass: a receiver looks at the first stop bit only.
  const rfc2217::ServerAnswers& a = session_->answers();
  auto refuse = [&](const std::string& what) {
    Fail(SerialErrorKind::kOther, Where() + " cannot set the line: " + what);
  };
  if (a.baud && *a.baud != 0 && *a.baud != static_cast<std::uint32_t>(settings.baud)) {
    refuse("it answered " + std::to_string(*a.baud) + " baud for " + std::to_string(settings.baud));
  }
  if (a.dataSize && *a.dataSize != 0 && *a.dataSize != 8) {
    refuse("it answered " + std::to_string(*a.dataSize) + " data bits for 8");
  }
  if (a.parity && *a.parity != 0 && *a.parity != rfc2217::kParityNone) {
    refuse("it answered parity " + std::to_string(*a.parity) + " for none");
  }
}

void NetSerialPort::Close() {
  if (fd_ >= 0 && lost_.empty()) {
    const std::int64_t end = lastWriteMs_ + kCloseLingerMs;
    ScopedFdWake wait(clock_, fd_);
    while (lost_.empty() && clock_.NowMs() < end) {
      Pump();
      wait.writable = WantsRoomToWrite();
      clock_.WaitUntil(end);
    }
  }
  Abort();
}

void NetSerialPort::Abort() {
  ForgetCrashUnkeyDevice(fd_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  session_.reset();
  buffer_.Clear();
  unsent_.clear();
  lost_.clear();
  lossAnnounced_ = false;
  maybeInput_ = false;
  lineError_ = false;
}

void NetSerialPort::Lose(const std::string& reason) {
  if (lost_.empty()) lost_ = reason;
}

void NetSerialPort::Pump() {
  if (fd_ < 0 || !lost_.empty()) return;
  char chunk[4096];
  int chunks = 0;
  for (;;) {
    if (chunks == kMaxChunksPerLook) break;  // maybeInput_ stays set
    const ssize_t n = ::recv(fd_, chunk, sizeof chunk, MSG_DONTWAIT);
    if (n > 0) {
      ++chunks;
      const std::string_view bytes(chunk, static_cast<std::size_t>(n));
      if (!session_) {
        buffer_.Append(bytes);
        continue;
      }
      std::string data;
      const auto modem = session_->modemState();
      session_->Receive(bytes, data);
      buffer_.Append(data);
      if (session_->TakeLineError()) {
        lineError_ = true;
        ++events_;
      }
      if (session_->modemState() != modem) ++events_;
      // Replies to negotiation count against the bound of all output: a peer
      // that asks again and again and never reads costs no more memory.
      unsent_ += session_->TakeOutput();
      if (unsent_.size() > kMaxUnsent) {
        Lose("the server takes no more data");
        return;
      }
      continue;
    }
    if (n == 0) {
      Lose("closed by the server");
      return;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      maybeInput_ = false;
      break;
    }
    Lose(std::strerror(errno));
    return;
  }
  Flush();
}

void NetSerialPort::Flush() {
  if (fd_ < 0 || !lost_.empty()) return;
  if (session_ && session_->OutputSuspended()) return;
  while (!unsent_.empty()) {
    const ssize_t n = ::send(fd_, unsent_.data(), unsent_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      unsent_.erase(0, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    Lose(n < 0 ? std::strerror(errno) : "nothing sent");
    return;
  }
}

void NetSerialPort::ThrowIfLost() {
  if (fd_ < 0) throw SerialError(SerialErrorKind::kOther, address_.text + ": port is not open");
  if (!lost_.empty()) {
    throw SerialError(SerialErrorKind::kDeviceFault,
                      "connection to " + Where() + " lost: " + lost_);
  }
}

std::size_t NetSerialPort::Waiting() {
  Pump();
  ThrowIfLost();
  return buffer_.Size();
}

std::string NetSerialPort::Read(std::size_t n) {
  Pump();
  ThrowIfLost();
  return buffer_.Take(n);
}

void NetSerialPort::Write(std::string_view bytes) {
  Pump();
  ThrowIfLost();
  unsent_ += session_ ? rfc2217::EncodeData(bytes) : std::string(bytes);
  lastWriteMs_ = clock_.NowMs();
  if (unsent_.size() > kMaxUnsent) Lose("the server takes no more data");
  Flush();
  ThrowIfLost();
}

bool NetSerialPort::ModemLine(std::uint8_t bit) {
  if (fd_ < 0 || !session_) return true;
  Pump();
  const auto modem = session_->modemState();
  return !modem || (*modem & bit) != 0;
}

bool NetSerialPort::Cts() { return ModemLine(rfc2217::kModemCts); }

bool NetSerialPort::Dsr() { return ModemLine(rfc2217::kModemDsr); }

bool NetSerialPort::TakeLineError() {
  Pump();
  const bool error = lineError_;
  lineError_ = false;
  return error;
}

bool NetSerialPort::WantsRoomToWrite() const {
  return lost_.empty() && !unsent_.empty() && !(session_ && session_->OutputSuspended());
}

void NetSerialPort::WatchFds(std::vector<WatchedFd>& fds) {
  if (fd_ < 0 || lossAnnounced_) return;
  fds.push_back({.fd = fd_, .read = true, .write = WantsRoomToWrite()});
}

bool NetSerialPort::InputReady() {
  if (fd_ < 0 || lossAnnounced_) return false;
  const std::size_t held = buffer_.Size();
  const std::uint64_t dropped = buffer_.Dropped();
  const std::size_t events = events_;
  if (maybeInput_) Pump();
  if (!lost_.empty()) {
    lossAnnounced_ = true;  // wakes once; the next Waiting or Read reports it
    return true;
  }
  // A full buffer that took new bytes (dropping old ones) has new input too.
  return buffer_.Size() > held || buffer_.Dropped() > dropped || events_ != events;
}

bool NetSerialPort::FdsReady(std::span<const WatchedFd> fds) {
  const WatchedFd& socket = fds.front();
  Flush();
  if (socket.readable || socket.hungUp) {
    maybeInput_ = true;  // read at the next InputReady, Waiting or Read
    return true;
  }
  // Only room to write: the queued output went out, and the program has
  // nothing new to look at unless the connection broke meanwhile.
  return !lost_.empty();
}

const rfc2217::ServerAnswers* NetSerialPort::ServerAnswers() const {
  return session_ ? &session_->answers() : nullptr;
}

}  // namespace common
