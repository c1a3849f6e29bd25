// Fixed-width decimal digit fields, the building blocks of the CAT texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kenwood {

// True when text is not empty and holds decimal digits only.
bool AllDigits(std::string_view text);

// The value of 1 to 18 decimal digits; no value for anything else (empty,
// a sign, a blank, a letter, more digits than an int64 holds safely).
std::optional<std::int64_t> DigitsValue(std::string_view text);

// value as exactly `width` digits with leading zeros (width 1-18); a value
// that does not fit is clamped to 0 or to the largest the width holds.
std::string FixedDigits(std::int64_t value, int width);

// A switch as one digit: '1' on, '0' off, nothing else.
std::optional<bool> SwitchFromDigit(char digit);

}  // namespace kenwood
