#include "common/listen_address.h"

#include <cctype>

namespace common {

std::optional<int> ParsePortNumber(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  int port = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    port = port * 10 + (c - '0');
  }
  if (port > 65535) return std::nullopt;
  return port;
}

std::optional<ListenAddress> ParseListenAddress(std::string_view text, std::string& error) {
  ListenAddress address;
  std::string_view portText = text;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      error = "expected [IPV6-ADDRESS]:PORT, e.g. [::1]:4532";
      return std::nullopt;
    }
    address.host = std::string(text.substr(1, close - 1));
    portText = text.substr(close + 2);
    if (address.host.empty()) {
      error = "the address in brackets is empty";
      return std::nullopt;
    }
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    if (text.find(':') != colon) {
      error = "an IPv6 address goes in brackets, e.g. [::1]:4532";
      return std::nullopt;
    }
    address.host = std::string(text.substr(0, colon));
    portText = text.substr(colon + 1);
    if (address.host.empty()) {
      error = "the address before ':' is empty";
      return std::nullopt;
    }
  }
  const std::optional<int> port = ParsePortNumber(portText);
  // "127.0.0.1", "localhost", "localhost:": an address without its port.
  const bool noColon = portText.size() == text.size();
  const bool looksLikeHost =
      !portText.empty() && (portText.find('.') != std::string_view::npos ||
                            std::isalpha(static_cast<unsigned char>(portText.front())));
  if (!port && ((noColon && looksLikeHost) || (!noColon && portText.empty()))) {
    const std::string host = noColon ? std::string(portText) : std::string(text.substr(0, text.size() - 1));
    error = "the port is missing, e.g. " + host + ":4532";
    return std::nullopt;
  }
  if (!port) {
    error = "the port must be a number from 0 to 65535";
    return std::nullopt;
  }
  address.port = *port;
  return address;
}

std::string DescribeListenAddress(const ListenAddress& address) {
  return address.host + " port " + std::to_string(address.port);
}

}  // namespace common
