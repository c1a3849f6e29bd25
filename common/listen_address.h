// The address a network server listens on, as the user writes it:
// "[HOST:]PORT", with an IPv6 address in brackets ("[::1]:4532").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace common {

// Loopback unless the user names another address.
inline constexpr const char* kDefaultListenHost = "127.0.0.1";

struct ListenAddress {
  std::string host = kDefaultListenHost;  // a name, an IPv4 or an IPv6 address (no brackets)
  int port = 0;                           // 0: any free port, chosen by the kernel
  bool operator==(const ListenAddress&) const = default;
};

// A port number as the user writes it: decimal digits only, 0-65535.
std::optional<int> ParsePortNumber(std::string_view text);

// "PORT", "HOST:PORT" or "[IPV6]:PORT". On a malformed text returns nullopt
// and sets `error` to a sentence naming what is wrong.
std::optional<ListenAddress> ParseListenAddress(std::string_view text, std::string& error);

// "127.0.0.1 port 4532", "::1 port 4532": for messages.
std::string DescribeListenAddress(const ListenAddress& address);

}  // namespace common
