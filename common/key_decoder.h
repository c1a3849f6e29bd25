// Turns the bytes an xterm-like terminal or the Linux console sends into key
// texts: function and cursor keys into NUL + scan code, Enter into 13,
// Backspace/DEL into 8, a lone Escape (nothing follows within the Escape
// delay) into 27, Alt-M (ESC m) into NUL + 50. Unknown sequences are dropped.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "common/wake.h"

namespace common {

class KeyDecoder {
 public:
  static constexpr std::int64_t kEscapeDelayMs = 25;

  // Bytes received at monotonic time nowMs.
  void Feed(std::string_view bytes, std::int64_t nowMs);
  // The next decoded key, or "" when none is complete by nowMs.
  std::string Next(std::int64_t nowMs);
  // When a pending Escape turns into a key by itself (kNever when none).
  std::int64_t Deadline() const;

 private:
  std::string pending_;
  std::int64_t pendingSince_ = 0;
  std::deque<std::string> keys_;
  bool afterCr_ = false;  // the last byte was CR: a LF right after it is dropped
  bool skipping_ = false;  // inside an over-long sequence: drop up to its final byte
  // Turns the complete keys at the front of pending_ into key texts; with
  // flush, an unfinished sequence is ended too. Returns the bytes taken.
  std::size_t Decode(bool flush);
};

}  // namespace common
