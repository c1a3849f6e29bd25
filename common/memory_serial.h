// In-memory serial link. The program side is a SerialPort; the far end is a
// LinkPeer (a simulated transceiver) and/or a test that injects bytes and
// reads what was written. Used by the tests and by --sim.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/input_buffer.h"
#include "common/serial.h"

namespace common {

class LinkPeer {
 public:
  virtual ~LinkPeer() = default;
  // Bytes the program wrote, at monotonic time nowMs.
  virtual void Receive(std::string_view bytes, std::int64_t nowMs) = 0;
  // Bytes the peer has sent by nowMs (taken once).
  virtual std::string Transmit(std::int64_t nowMs) = 0;
  // Time of the next byte the peer will send, or kNever.
  virtual std::int64_t NextTransmitMs() const = 0;
  // Characters the program wrote that are still on their way at nowMs (a
  // peer that models the line's speed); 0 when they arrive at once.
  virtual std::size_t Unreceived(std::int64_t /*nowMs*/) const { return 0; }
  // Fault injection hooks.
  virtual bool ModemLinesOn(std::int64_t /*nowMs*/) { return true; }
  virtual bool TakeLineError(std::int64_t /*nowMs*/) { return false; }
  virtual bool DeviceGone(std::int64_t /*nowMs*/) { return false; }
};

struct WrittenChunk {
  std::int64_t atMs;
  std::string bytes;
};

class MemorySerialPort : public SerialPort {
 public:
  explicit MemorySerialPort(Clock& clock) : clock_(clock) {}

  void SetPeer(LinkPeer* peer) { peer_ = peer; }

  // SerialPort
  void Open(const SerialSettings& settings) override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  std::size_t Waiting() override;
  std::string Read(std::size_t n) override;
  void Write(std::string_view bytes) override;
  // What the peer has not received yet, and what flow control holds back.
  std::size_t OutputPending() override;
  bool Cts() override;
  bool Dsr() override;
  bool TakeLineError() override;
  std::uint64_t DroppedInput() const override { return rx_.Dropped(); }
  std::int64_t NextWakeMs() const override;
  bool InputReady() override;
  void WokeAt(std::int64_t nowMs) override;

  // Test controls.
  // Bytes that arrive now, or at a later monotonic time.
  void Inject(std::string_view bytes) { InjectAt(clock_.NowMs(), bytes); }
  void InjectAt(std::int64_t atMs, std::string_view bytes);
  void SetModemLines(bool cts, bool dsr) { cts_ = cts; dsr_ = dsr; }
  void InjectLineError() { lineError_ = true; }
  // Open throws this error kind (kOther = no error) while set.
  void FailOpen(bool fail, SerialErrorKind kind = SerialErrorKind::kNoDevice) {
    failOpen_ = fail;
    failKind_ = kind;
  }
  // Waiting/Read/Write throw kDeviceFault while set.
  void SetGone(bool gone) { gone_ = gone; }

  // Everything written since the start (or the last ClearWritten).
  std::string WrittenText() const;
  const std::vector<WrittenChunk>& Written() const { return written_; }
  void ClearWritten() { written_.clear(); }
  const SerialSettings& LastSettings() const { return settings_; }
  int OpenCount() const { return openCount_; }
  // Bytes that arrived but were not read yet.
  std::string_view Buffered() const { return rx_.View(); }

 private:
  void Pull();
  void CheckGone();
  void Deliver(std::int64_t nowMs);  // held characters to the peer while CTS is on

  Clock& clock_;
  LinkPeer* peer_ = nullptr;
  bool open_ = false;
  SerialSettings settings_;
  int openCount_ = 0;
  InputBuffer rx_;
  struct Injected {
    std::string bytes;
    bool announced = false;
  };
  std::multimap<std::int64_t, Injected> injected_;
  std::int64_t peerAnnounced_ = kNever;  // peer event time that already woke a wait
  std::vector<WrittenChunk> written_;
  bool cts_ = true, dsr_ = true;
  bool lineError_ = false;
  bool failOpen_ = false;
  SerialErrorKind failKind_ = SerialErrorKind::kNoDevice;
  bool gone_ = false;
  // With flow control: characters written while CTS was off, and when the
  // link last tried to send them (it tries again every millisecond).
  std::string held_;
  std::int64_t heldTriedMs_ = 0;
};

}  // namespace common
