// A serial port seen through the protocol trace: every call goes to the
// port underneath, and what goes over the link is written to the trace as
// it passes - each chunk sent and received, opening and closing, line
// errors, and every failure with its reason (the port's own, and those the
// program notes).
#pragma once

#include "common/serial.h"
#include "common/trace.h"

namespace common {

class TracingSerialPort : public SerialPort {
 public:
  TracingSerialPort(SerialPort& port, Trace& trace) : port_(port), trace_(trace) {}

  void Open(const SerialSettings& settings) override;
  void Close() override;
  bool IsOpen() const override { return port_.IsOpen(); }
  std::size_t Waiting() override;
  std::string Read(std::size_t n) override;
  void Write(std::string_view bytes) override;
  std::size_t OutputPending() override { return port_.OutputPending(); }
  bool Cts() override { return port_.Cts(); }
  bool Dsr() override { return port_.Dsr(); }
  bool TakeLineError() override;
  std::uint64_t DroppedInput() const override { return port_.DroppedInput(); }
  void NoteFailure(std::string_view reason) override;
  void SetOpenInterrupt(std::function<bool()> interrupted) override { port_.SetOpenInterrupt(std::move(interrupted)); }

  bool InputReady() override { return port_.InputReady(); }
  // The program is about to sleep: the trace is written now.
  void WatchFds(std::vector<WatchedFd>& fds) override {
    trace_.Flush();
    port_.WatchFds(fds);
  }
  std::int64_t NextWakeMs() const override { return port_.NextWakeMs(); }
  bool FdsReady(std::span<const WatchedFd> fds) override { return port_.FdsReady(fds); }
  void WokeAt(std::int64_t nowMs) override { port_.WokeAt(nowMs); }

 private:
  [[noreturn]] void Failed(const SerialError& e);

  SerialPort& port_;
  Trace& trace_;
};

}  // namespace common
