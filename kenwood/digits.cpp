#include "kenwood/digits.h"

#include <algorithm>

namespace kenwood {

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::int64_t> DigitsValue(std::string_view text) {
  if (text.size() > 18 || !AllDigits(text)) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

std::string FixedDigits(std::int64_t value, int width) {
  width = std::clamp(width, 1, 18);
  std::int64_t largest = 0;
  for (int i = 0; i < width; ++i) largest = largest * 10 + 9;
  std::string text = std::to_string(std::clamp<std::int64_t>(value, 0, largest));
  text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
  return text;
}

std::optional<bool> SwitchFromDigit(char digit) {
  if (digit != '0' && digit != '1') return std::nullopt;
  return digit == '1';
}

}  // namespace kenwood
