// A serial device served over the network (ser2net and the like), behind the
// same interface as a local device: a raw TCP stream (socket://HOST:PORT),
// or Telnet with the Com Port Control Option (rfc2217://HOST:PORT), which
// sets the line, reports the modem lines and notifies line errors.
//
// Nothing here blocks: the name is resolved on a helper thread, the
// connection is made without blocking, and every wait (for the connection,
// for the server's answers) goes through the clock's waiting primitive, so
// the screen stays drawn and keys are taken meanwhile. Open gives up after
// kOpenTimeoutMs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/device_address.h"
#include "common/input_buffer.h"
#include "common/rfc2217.h"
#include "common/serial.h"

namespace common {

class NetSerialPort : public SerialPort {
 public:
  // Name resolution, connection and (for RFC 2217) the server's agreement.
  static constexpr int kOpenTimeoutMs = 3000;
  // Output the server has not taken yet; beyond this the link counts as lost.
  static constexpr std::size_t kMaxUnsent = 64 * 1024;
  // Sent data unacknowledged this long (or a silent peer found by keepalive
  // probes) ends the connection, so a cut network shows as a device fault.
  static constexpr int kUserTimeoutMs = 10000;
  // Close waits this long after the last write: ser2net may drop what
  // arrives just before the connection ends (the command a program sends as
  // it quits).
  static constexpr int kCloseLingerMs = 50;

  NetSerialPort(Clock& clock, DeviceAddress address);
  ~NetSerialPort() override;
  NetSerialPort(const NetSerialPort&) = delete;
  NetSerialPort& operator=(const NetSerialPort&) = delete;

  // Connects and, for RFC 2217, sets the line to settings.baud, 8 data bits,
  // no parity, settings.stopBits, CTS flow control when
  // settings.ctsFlowControl (none otherwise), DTR and RTS on. Failures
  // to reach the server throw kNoDevice, a server that does not speak
  // RFC 2217 or cannot set the line throws kOther; the messages name the
  // host, the port and the reason.
  // Gives up at once when the open interrupt (SetOpenInterrupt) says so.
  void Open(const SerialSettings& settings) override;
  // Sends what is still queued and lets the last write settle (see
  // kCloseLingerMs), then closes.
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  // A closed or broken connection throws kDeviceFault.
  std::size_t Waiting() override;
  std::string Read(std::size_t n) override;
  void Write(std::string_view bytes) override;
  // From the server's modem-state notifications; on while none came (and
  // always on a raw stream).
  bool Cts() override;
  bool Dsr() override;
  // Break, framing, parity and overrun errors the server notified.
  bool TakeLineError() override;

  // WakeSource: the connection, for input and, while output is queued, for
  // room to write; that output is sent without ending the wait.
  bool InputReady() override;
  void WatchFds(std::vector<WatchedFd>& fds) override;
  bool FdsReady(std::span<const WatchedFd> fds) override;

  // What an RFC 2217 server answered to the line settings; nullptr on a raw
  // stream or while closed.
  const rfc2217::ServerAnswers* ServerAnswers() const;
  std::uint64_t DroppedInput() const override { return buffer_.Dropped(); }

 private:
  std::string Where() const;  // "HOST port PORT"
  [[noreturn]] void ThrowAbandoned() const;  // the open interrupted
  int Connect(std::int64_t deadlineMs);
  void Negotiate(std::int64_t deadlineMs);
  void CheckAnswers(const SerialSettings& settings);
  void Pump();   // reads what arrived and sends what is queued; never throws
  void Flush();  // sends what is queued, as far as the socket takes it
  // Output waits that the server may take: only then does room to write
  // matter to a wait (while the server suspends output it is always there).
  bool WantsRoomToWrite() const;
  void Lose(const std::string& reason);  // the connection broke
  void Abort();  // closes at once
  void ThrowIfLost();
  // One modem line (an rfc2217::kModem bit), as Cts and Dsr report it.
  bool ModemLine(std::uint8_t bit);
  [[noreturn]] void Fail(SerialErrorKind kind, const std::string& message);

  Clock& clock_;
  DeviceAddress address_;
  int fd_ = -1;
  std::optional<rfc2217::Session> session_;
  InputBuffer buffer_;  // received serial data
  std::string unsent_;  // wire bytes the socket has not taken yet
  std::string lost_;    // why the connection broke; empty while it works
  bool lossAnnounced_ = false;
  bool maybeInput_ = false;
  std::int64_t lastWriteMs_ = 0;
  bool lineError_ = false;
  std::size_t events_ = 0;  // line errors and modem-line changes notified
};

}  // namespace common
