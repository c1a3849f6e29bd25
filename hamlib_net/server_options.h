// The command-line options that limit what network clients may do with the
// transmitter, as the user writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hamlib_net {

// The default transmit time-out for a client's keying, in seconds: three
// minutes covers the longest digital-mode or voice over a logger, and ends
// a forgotten or hung client's carrier long before the set or its antenna
// is hurt.
inline constexpr const char* kDefaultTxTimeoutSeconds = "180";

// "--tx-timeout SECONDS": decimal digits, 0 (off) to one day; in ms. On a
// malformed text returns nullopt and sets `error` to a sentence.
std::optional<std::int64_t> ParseTxTimeout(std::string_view text, std::string& error);

}  // namespace hamlib_net
