#include "hamlib_net/server_options.h"

#include <cctype>
#include <iostream>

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

common::ValueOption TxTimeoutOption() {
  return {"--tx-timeout", "SECONDS", "unkey a client's keying after SECONDS (default: 180, 0: never)",
          kDefaultTxTimeoutSeconds};
}

std::optional<int> TakeTxTimeout(const common::AppOptions& opts, std::int64_t& ms) {
  const auto found = opts.values.find("--tx-timeout");
  const std::string text = found == opts.values.end() ? kDefaultTxTimeoutSeconds : found->second;
  std::string error;
  const std::optional<std::int64_t> parsed = ParseTxTimeout(text, error);
  if (parsed) {
    ms = *parsed;
    return std::nullopt;
  }
  std::cerr << opts.programName << ": option --tx-timeout " << text << ": " << error << "\nTry '"
            << opts.programName << " --help'.\n";
  return 2;
}

}  // namespace hamlib_net
