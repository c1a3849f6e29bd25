#include "hamlib_net/server_options.h"

#include <cctype>

namespace hamlib_net {

namespace {

constexpr std::int64_t kMaxTxTimeoutSeconds = 24 * 3600;

}  // namespace

std::optional<std::int64_t> ParseTxTimeout(std::string_view text, std::string& error) {
  std::int64_t seconds = 0;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) {
      error = "not a number of seconds";
      return std::nullopt;
    }
    seconds = seconds * 10 + (c - '0');
    if (seconds > kMaxTxTimeoutSeconds) {
      error = "more than a day (86400 seconds)";
      return std::nullopt;
    }
  }
  if (text.empty()) {
    error = "not a number of seconds";
    return std::nullopt;
  }
  return seconds * 1000;
}

}  // namespace hamlib_net
