// The command-line options that limit what network clients may do with the
// transmitter, as the user writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/app.h"

namespace hamlib_net {

// The default transmit time-out for a client's keying, in seconds: three
// minutes covers the longest digital-mode or voice over a logger, and ends
// a forgotten or hung client's carrier long before the set or its antenna
// is hurt.
inline constexpr const char* kDefaultTxTimeoutSeconds = "180";

// "--tx-timeout SECONDS": decimal digits, 0 (off) to one day; in ms. On a
// malformed text returns nullopt and sets `error` to a sentence.
std::optional<std::int64_t> ParseTxTimeout(std::string_view text, std::string& error);

// "--tx-timeout" as a program with a server offers it.
common::ValueOption TxTimeoutOption();
// The parsed value of TxTimeoutOption in `opts`, in ms, into `ms`; on a
// malformed one prints the error and the help hint and returns exit status 2.
std::optional<int> TakeTxTimeout(const common::AppOptions& opts, std::int64_t& ms);

}  // namespace hamlib_net
