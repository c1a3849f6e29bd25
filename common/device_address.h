// What --device names: a local serial device (a path) or a serial device
// served over the network, in the URL forms that pyserial made familiar:
// socket://HOST:PORT (a raw TCP stream; the server keeps the line settings)
// and rfc2217://HOST:PORT (Telnet with the Com Port Control Option, RFC 2217,
// which carries the line settings and the modem lines).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace common {

struct DeviceAddress {
  enum class Kind { kLocal, kRawTcp, kRfc2217 };
  Kind kind = Kind::kLocal;
  std::string text;  // as given, for messages
  std::string path;  // kLocal
  std::string host;  // a name or a numeric address, without brackets
  int port = 0;      // 1-65535

  bool IsNetwork() const { return kind != Kind::kLocal; }
};

// Parses a --device text. A text without "://" is a local path. Returns
// nullopt with a message in `error` (one line, naming the text) otherwise.
std::optional<DeviceAddress> ParseDeviceAddress(std::string_view text, std::string& error);

}  // namespace common
