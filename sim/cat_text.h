// Small text helpers shared by the simulated transceivers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

// value as exactly `width` decimal digits with leading zeros (value >= 0).
std::string Digits(std::int64_t value, int width);
// True when text is non-empty and all decimal digits.
bool AllDigits(std::string_view text);
// Value of an all-digit text (no sign).
std::int64_t DigitValue(std::string_view text);
// ASCII upper case.
std::string Upper(std::string_view text);
// Sign and four digits of hertz, e.g. +0120 or -0050.
std::string OffsetText(int hz);

// Splits a byte stream into ";"-terminated commands; CR and LF are dropped.
// An over-long run without ";" is dropped as noise.
class CommandSplitter {
 public:
  static constexpr std::size_t kMaxCommand = 64;
  // Adds one byte; true when a command (without its ";") is complete.
  bool Add(char c, std::string& command);

 private:
  std::string pending_;
  bool overflow_ = false;
};

}  // namespace sim
