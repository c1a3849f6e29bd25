// Who is at the other end of a connection, and the networks the user allows
// to connect ("--allow 192.168.1.0/24", "--allow fd00::/8"). IPv4 addresses
// are kept as IPv4-mapped IPv6 addresses, so that one network matches a
// client whether it came over an IPv4 or a dual-stack IPv6 socket.
#pragma once

#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common {

struct IpAddress {
  std::array<std::uint8_t, 16> bytes{};  // IPv6, or ::ffff:a.b.c.d for IPv4
  bool operator==(const IpAddress&) const = default;

  bool IsV4() const;
  // 127.0.0.0/8 or ::1 (what only this host can connect from).
  bool IsLoopback() const;
  // "192.168.1.5", "fd00::1": for messages.
  std::string ToString() const;
};

// The address of a socket address of family AF_INET or AF_INET6.
std::optional<IpAddress> AddressOf(const sockaddr_storage& address);
// "a.b.c.d" or an IPv6 address, numeric only.
std::optional<IpAddress> ParseIpAddress(std::string_view text);

struct IpNetwork {
  IpAddress base;
  int prefix = 128;  // in bits of the 128-bit form (an IPv4 /24 is 96 + 24)
  bool Contains(const IpAddress& address) const;
};

// "ADDRESS/PREFIX" ("192.168.1.0/24", "2001:db8::/32"); an address alone is
// a single host. On a malformed text returns nullopt and sets `error`.
std::optional<IpNetwork> ParseIpNetwork(std::string_view text, std::string& error);

// Whether a client at `address` may connect: from loopback always, from
// elsewhere only inside one of `allowed`.
bool PeerAllowed(const IpAddress& address, const std::vector<IpNetwork>& allowed);

}  // namespace common
