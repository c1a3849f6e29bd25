#include "common/memory_serial.h"

#include <algorithm>

namespace common {

void MemorySerialPort::Open(const SerialSettings& settings) {
  settings_ = settings;
  if (failOpen_) throw SerialError(failKind_, settings.device + ": cannot open (simulated failure)");
  open_ = true;
  ++openCount_;
  rx_.Clear();
  held_.clear();
}

void MemorySerialPort::Close() {
  open_ = false;
  held_.clear();
}

void MemorySerialPort::CheckGone() {
  if (gone_ || (peer_ && peer_->DeviceGone(clock_.NowMs()))) {
    throw SerialError(SerialErrorKind::kDeviceFault, settings_.device + ": device went away");
  }
}

void MemorySerialPort::Pull() {
  if (!open_) return;
  std::int64_t now = clock_.NowMs();
  if (!held_.empty()) Deliver(now);
  while (!injected_.empty() && injected_.begin()->first <= now) {
    rx_.Append(injected_.begin()->second.bytes);
    injected_.erase(injected_.begin());
  }
  if (peer_) {
    std::string bytes = peer_->Transmit(now);
    // What was announced has been taken: a later event at the same time
    // must wake a wait again.
    if (!bytes.empty()) peerAnnounced_ = kNever;
    rx_.Append(bytes);
    if (peer_->TakeLineError(now)) lineError_ = true;
  }
}

std::size_t MemorySerialPort::Waiting() {
  CheckGone();
  Pull();
  return rx_.Size();
}

std::string MemorySerialPort::Read(std::size_t n) {
  CheckGone();
  Pull();
  return rx_.Take(n);
}

void MemorySerialPort::Write(std::string_view bytes) {
  CheckGone();
  std::int64_t now = clock_.NowMs();
  written_.push_back({now, std::string(bytes)});
  if (peer_ && settings_.ctsFlowControl) {
    held_ += bytes;
    Deliver(now);
  } else if (peer_) {
    peer_->Receive(bytes, now);
  }
}

std::size_t MemorySerialPort::OutputPending() {
  if (!open_ || !peer_) return 0;
  return held_.size() + peer_->Unreceived(clock_.NowMs());
}

void MemorySerialPort::Deliver(std::int64_t nowMs) {
  // One character at a time, so that the peer can drop CTS after any of them.
  std::size_t sent = 0;
  while (sent < held_.size() && cts_ && peer_->ModemLinesOn(nowMs)) {
    peer_->Receive(std::string_view(held_).substr(sent, 1), nowMs);
    ++sent;
  }
  held_.erase(0, sent);
  heldTriedMs_ = nowMs;
}

bool MemorySerialPort::Cts() { return cts_ && (!peer_ || peer_->ModemLinesOn(clock_.NowMs())); }
bool MemorySerialPort::Dsr() { return dsr_ && (!peer_ || peer_->ModemLinesOn(clock_.NowMs())); }

bool MemorySerialPort::TakeLineError() {
  Pull();
  bool e = lineError_;
  lineError_ = false;
  return e;
}

std::int64_t MemorySerialPort::NextWakeMs() const {
  if (!open_) return kNever;
  std::int64_t next = kNever;
  for (const auto& [at, chunk] : injected_) {
    if (!chunk.announced) {
      next = at;
      break;
    }
  }
  if (peer_) {
    std::int64_t t = peer_->NextTransmitMs();
    if (t != peerAnnounced_) next = std::min(next, t);
  }
  if (!held_.empty()) next = std::min(next, heldTriedMs_ + 1);
  return next;
}

void MemorySerialPort::WokeAt(std::int64_t nowMs) {
  for (auto& [at, chunk] : injected_) {
    if (at > nowMs) break;
    chunk.announced = true;
  }
  if (peer_) {
    std::int64_t t = peer_->NextTransmitMs();
    if (t <= nowMs) peerAnnounced_ = t;
  }
  if (!held_.empty()) heldTriedMs_ = std::max(heldTriedMs_, nowMs);
}

bool MemorySerialPort::InputReady() { return false; }

void MemorySerialPort::InjectAt(std::int64_t atMs, std::string_view bytes) {
  injected_.emplace(atMs, Injected{std::string(bytes)});  // equal times keep their order
}

std::string MemorySerialPort::WrittenText() const {
  std::string all;
  for (const auto& c : written_) all += c.bytes;
  return all;
}

}  // namespace common
