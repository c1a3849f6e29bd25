#include "common/peer_address.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace common {

namespace {

constexpr std::array<std::uint8_t, 12> kV4Mapped = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

IpAddress FromV4(const in_addr& a) {
  IpAddress out;
  std::copy(kV4Mapped.begin(), kV4Mapped.end(), out.bytes.begin());
  std::memcpy(out.bytes.data() + 12, &a, 4);
  return out;
}

}  // namespace

bool IpAddress::IsV4() const { return std::equal(kV4Mapped.begin(), kV4Mapped.end(), bytes.begin()); }

bool IpAddress::IsLoopback() const {
  if (IsV4()) return bytes[12] == 127;
  static constexpr std::array<std::uint8_t, 16> kLoopback6 = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  return bytes == kLoopback6;
}

std::string IpAddress::ToString() const {
  char text[INET6_ADDRSTRLEN] = {};
  if (IsV4()) {
    ::inet_ntop(AF_INET, bytes.data() + 12, text, sizeof text);
  } else {
    ::inet_ntop(AF_INET6, bytes.data(), text, sizeof text);
  }
  return text;
}

std::optional<IpAddress> AddressOf(const sockaddr_storage& address) {
  if (address.ss_family == AF_INET) {
    return FromV4(reinterpret_cast<const sockaddr_in&>(address).sin_addr);
  }
  if (address.ss_family == AF_INET6) {
    IpAddress out;
    std::memcpy(out.bytes.data(), &reinterpret_cast<const sockaddr_in6&>(address).sin6_addr, 16);
    return out;
  }
  return std::nullopt;
}

std::optional<IpAddress> ParseIpAddress(std::string_view text) {
  const std::string s(text);
  in_addr v4{};
  if (::inet_pton(AF_INET, s.c_str(), &v4) == 1) return FromV4(v4);
  IpAddress out;
  if (::inet_pton(AF_INET6, s.c_str(), out.bytes.data()) == 1) return out;
  return std::nullopt;
}

bool IpNetwork::Contains(const IpAddress& address) const {
  int bits = prefix;
  for (std::size_t i = 0; i < 16 && bits > 0; ++i, bits -= 8) {
    const std::uint8_t mask = bits >= 8 ? 0xff : static_cast<std::uint8_t>(0xff << (8 - bits));
    if ((address.bytes[i] & mask) != (base.bytes[i] & mask)) return false;
  }
  return true;
}

std::optional<IpNetwork> ParseIpNetwork(std::string_view text, std::string& error) {
  const std::size_t slash = text.find('/');
  const std::optional<IpAddress> base = ParseIpAddress(text.substr(0, slash));
  if (!base) {
    error = "expected NETWORK/PREFIX with a numeric address, e.g. 192.168.1.0/24 or fd00::/8";
    return std::nullopt;
  }
  // The prefix counts bits of the form written: 32 for a.b.c.d, else 128.
  const bool v4 = text.substr(0, slash).find(':') == std::string_view::npos;
  const int width = v4 ? 32 : 128;
  int prefix = width;
  if (slash != std::string_view::npos) {
    const std::string_view digits = text.substr(slash + 1);
    prefix = 0;
    bool ok = !digits.empty() && digits.size() <= 3;
    for (const char c : digits) {
      ok = ok && std::isdigit(static_cast<unsigned char>(c));
      if (ok) prefix = prefix * 10 + (c - '0');
    }
    if (!ok || prefix > width) {
      error = "the prefix must be a number from 0 to " + std::to_string(width);
      return std::nullopt;
    }
  }
  return IpNetwork{*base, prefix + (v4 ? 96 : 0)};
}

bool PeerAllowed(const IpAddress& address, const std::vector<IpNetwork>& allowed) {
  if (address.IsLoopback()) return true;
  return std::any_of(allowed.begin(), allowed.end(), [&](const IpNetwork& n) { return n.Contains(address); });
}

}  // namespace common
