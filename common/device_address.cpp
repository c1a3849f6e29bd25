#include "common/device_address.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

#include "common/listen_address.h"

namespace common {

namespace {

// The accepted forms, for the message on an unknown one.
constexpr const char* kDeviceForms = "a device path, socket://HOST:PORT or rfc2217://HOST:PORT";

std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool IsHostName(std::string_view host) {
  return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_';
  });
}

bool IsIpv6(std::string_view host) {
  // A zone (fe80::1%eth0) is left to the resolver.
  std::string address(host.substr(0, host.find('%')));
  in6_addr a{};
  return inet_pton(AF_INET6, address.c_str(), &a) == 1;
}

}  // namespace

std::optional<DeviceAddress> ParseDeviceAddress(std::string_view text, std::string& error) {
  DeviceAddress address;
  address.text = std::string(text);
  const std::size_t sep = text.find("://");
  if (sep == std::string_view::npos) {
    address.path = address.text;
    return address;
  }
  auto fail = [&](const std::string& reason) {
    error = address.text + ": " + reason;
    return std::nullopt;
  };
  const std::string scheme = Lower(text.substr(0, sep));
  if (scheme == "socket") {
    address.kind = DeviceAddress::Kind::kRawTcp;
  } else if (scheme == "rfc2217") {
    address.kind = DeviceAddress::Kind::kRfc2217;
  } else {
    return fail(std::string("unknown address form; use ") + kDeviceForms);
  }
  const std::string form = scheme + "://HOST:PORT";
  std::string_view rest = text.substr(sep + 3);
  std::string_view portText;
  if (!rest.empty() && rest.front() == '[') {
    const std::size_t close = rest.find(']');
    if (close == std::string_view::npos) return fail("\"[\" without \"]\" around the IPv6 address");
    address.host = std::string(rest.substr(1, close - 1));
    if (!IsIpv6(address.host)) return fail("\"" + address.host + "\" is not an IPv6 address");
    rest.remove_prefix(close + 1);
    if (rest.empty() || rest.front() != ':') return fail("no port; the form is " + form);
    portText = rest.substr(1);
  } else {
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return fail("no port; the form is " + form);
    if (rest.find(':', colon + 1) != std::string_view::npos) {
      return fail("an IPv6 address goes in brackets: " + scheme + "://[ADDRESS]:PORT");
    }
    address.host = std::string(rest.substr(0, colon));
    if (address.host.empty()) return fail("no host; the form is " + form);
    if (!IsHostName(address.host)) return fail("\"" + address.host + "\" is not a host name");
    portText = rest.substr(colon + 1);
  }
  const std::optional<int> port = ParsePortNumber(portText);
  if (!port || *port < 1) return fail("\"" + std::string(portText) + "\" is not a port number (1-65535)");
  address.port = *port;
  return address;
}

}  // namespace common
