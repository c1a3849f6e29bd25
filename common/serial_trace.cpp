#include "common/serial_trace.h"

namespace common {

namespace {
constexpr std::string_view kWho = "serial";
}  // namespace

void TracingSerialPort::Failed(const SerialError& e) {
  trace_.Note(kWho, std::string("failure: ") + e.what());
  trace_.Flush();
  throw;
}

void TracingSerialPort::Open(const SerialSettings& settings) {
  trace_.Note(kWho, "open " + settings.device + " " + std::to_string(settings.baud) + " baud, 8 data bits, " +
                        std::to_string(settings.stopBits) + " stop bit" + (settings.stopBits == 1 ? "" : "s") +
                        (settings.ctsFlowControl ? ", CTS flow control" : ""));
  try {
    port_.Open(settings);
  } catch (const SerialError& e) {
    Failed(e);
  }
}

void TracingSerialPort::Close() {
  if (port_.IsOpen()) trace_.Note(kWho, "close");
  port_.Close();
  trace_.Flush();
}

std::size_t TracingSerialPort::Waiting() {
  try {
    return port_.Waiting();
  } catch (const SerialError& e) {
    Failed(e);
  }
}

std::string TracingSerialPort::Read(std::size_t n) {
  std::string bytes;
  try {
    bytes = port_.Read(n);
  } catch (const SerialError& e) {
    Failed(e);
  }
  if (!bytes.empty()) trace_.Bytes(kWho, "recv", bytes);
  return bytes;
}

// The bytes go out first and are noted after.
void TracingSerialPort::Write(std::string_view bytes) {
  try {
    port_.Write(bytes);
  } catch (const SerialError& e) {
    if (!bytes.empty()) trace_.Bytes(kWho, "send", bytes);
    Failed(e);
  }
  if (!bytes.empty()) trace_.Bytes(kWho, "send", bytes);
}

bool TracingSerialPort::TakeLineError() {
  const bool error = port_.TakeLineError();
  if (error) trace_.Note(kWho, "line error: framing, parity, overrun or break");
  return error;
}

void TracingSerialPort::NoteFailure(std::string_view reason) {
  trace_.Note(kWho, "failure: " + std::string(reason));
  trace_.Flush();
}

}  // namespace common
