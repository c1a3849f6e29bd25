// Serial port as the programs need it: raw 8-bit characters at a fixed speed,
// receive buffering, modem status lines and line-error reports.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/input_buffer.h"
#include "common/wake.h"

namespace common {

struct SerialSettings {
  std::string device;  // e.g. "/dev/ttyS0"
  int baud = 4800;
  int stopBits = 1;  // 1 or 2
  // Hardware flow control: the port sends each character only while CTS is
  // on and holds the rest meanwhile (a local device: the driver's RTS/CTS).
  bool ctsFlowControl = false;
};

enum class SerialErrorKind {
  kNoDevice,          // the device does not exist
  kPermissionDenied,  // no access (hint: the dialout group)
  kInUse,             // another program has the device open
  kHandshakeTimeout,  // CTS or DSR stayed off
  kDeviceFault,       // the device reported a fault or went away (EIO, unplugged)
  kOther,
};

class SerialError : public std::runtime_error {
 public:
  SerialError(SerialErrorKind kind, const std::string& message)
      : std::runtime_error(message), kind_(kind) {}
  SerialErrorKind kind() const { return kind_; }

 private:
  SerialErrorKind kind_;
};

class SerialPort : public WakeSource {
 public:
  // Opens and configures the device; throws SerialError with a message that
  // names the device and the reason.
  virtual void Open(const SerialSettings& settings) = 0;
  // Releases the device; a later Open succeeds. Safe when closed.
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;

  // Received characters not yet read. Throws kDeviceFault when the device
  // went away.
  virtual std::size_t Waiting() = 0;
  // Up to n of the waiting characters.
  virtual std::string Read(std::size_t n) = 0;
  // Writes the bytes, nothing added; returns once they are handed to the
  // transmitter. Throws kDeviceFault on a write error.
  virtual void Write(std::string_view bytes) = 0;
  // Characters written that have not gone out on the line yet (what the
  // driver still holds), so that a long run of commands can be followed as
  // it leaves. 0 when the port cannot tell.
  virtual std::size_t OutputPending() { return 0; }

  // Modem status lines; a device that cannot report them counts as on.
  virtual bool Cts() = 0;
  virtual bool Dsr() = 0;
  // True once for every framing, parity, overrun or break condition received
  // since the last call.
  virtual bool TakeLineError() = 0;

  // Received characters are held in an InputBuffer of a few KiB: beyond it
  // the oldest are dropped. How many were dropped since the port was made.
  virtual std::uint64_t DroppedInput() const = 0;

  // The program gives up on the link for `reason` (a time-out, an error
  // code): for the protocol trace (common/serial_trace.h); nothing else.
  virtual void NoteFailure(std::string_view /*reason*/) {}

  // Asked at every wake while Open waits (for a network connection and its
  // negotiation): once it returns true, Open gives up at once with a
  // SerialError (kOther). A port whose Open does not wait never asks; one
  // that wraps another passes it on.
  virtual void SetOpenInterrupt(std::function<bool()> interrupted) { openInterrupt_ = std::move(interrupted); }

 protected:
  bool OpenInterrupted() const { return openInterrupt_ && openInterrupt_(); }

 private:
  std::function<bool()> openInterrupt_;
};

// Waits up to timeoutMs for CTS and DSR to be on; false when they stay off.
bool WaitForModemLines(SerialPort& port, Clock& clock, int timeoutMs);

// A termios serial device: raw, no flow control, exclusive use (TIOCEXCL plus
// an advisory lock, so a second program gets a clear "in use" message).
class TermiosSerialPort : public SerialPort {
 public:
  ~TermiosSerialPort() override;
  void Open(const SerialSettings& settings) override;
  void Close() override;
  bool IsOpen() const override { return fd_ >= 0; }
  std::size_t Waiting() override;
  std::string Read(std::size_t n) override;
  void Write(std::string_view bytes) override;
  std::size_t OutputPending() override;  // TIOCOUTQ
  bool Cts() override;
  bool Dsr() override;
  bool TakeLineError() override;
  std::uint64_t DroppedInput() const override { return buffer_.Dropped(); }
  // Moves what the driver holds into the buffer; true when anything new came
  // (or the device failed), so that a wait wakes for new input only.
  bool InputReady() override;
  // The device, while open, for input.
  void WatchFds(std::vector<WatchedFd>& fds) override;

 private:
  void Fill();  // moves what the driver holds (a bounded amount) into buffer_
  void Unmark(std::string_view raw);  // undoes the driver's PARMRK marking
  bool CountsChanged();               // TIOCGICOUNT error counters moved
  [[noreturn]] void Fault(const char* what, int err);

  int fd_ = -1;
  bool flowControl_ = false;
  bool noModemLines_ = false;  // the device cannot report CTS/DSR
  std::string device_;
  InputBuffer buffer_;
  bool lineError_ = false;
  std::string markBytes_;  // start of a PARMRK sequence split between reads
  int faultErr_ = 0;       // a read failure noticed while waiting
  bool haveCounts_ = false;
  std::uint64_t errorCount_ = 0;
};

}  // namespace common
