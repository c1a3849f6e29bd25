#include "kenwood/frequency_text.h"

#include <algorithm>
#include <cstdlib>

#include "kenwood/digits.h"

namespace kenwood {

std::string WireFrequency(std::int64_t hz) { return FixedDigits(hz, 11); }

std::optional<std::int64_t> ParseWireFrequency(std::string_view text) {
  if (text.size() != 11) return std::nullopt;
  return DigitsValue(text);
}

std::string FrequencyField(std::int64_t hz) { return WireFrequency(hz).substr(3, 7); }

std::optional<std::int64_t> ParseFrequencyField(std::string_view text) {
  if (text.size() != 7) return std::nullopt;
  auto value = DigitsValue(text);
  if (!value) return std::nullopt;
  return *value * 10;
}

std::string DisplayFrequency(std::int64_t hz) {
  const std::string f = FrequencyField(hz);
  std::string text = f.substr(0, 2) + "." + f.substr(2, 3) + "." + f.substr(5, 2);
  if (text[0] == '0') text[0] = ' ';
  return text;
}

std::optional<std::int64_t> ParseDisplayFrequency(std::string_view text) {
  if (text.size() != 9 || text[2] != '.' || text[6] != '.') return std::nullopt;
  std::string field = std::string(text.substr(0, 2)) + std::string(text.substr(3, 3)) +
                      std::string(text.substr(7, 2));
  if (field[0] == ' ') field[0] = '0';
  return ParseFrequencyField(field);
}

std::string ReadoutFrequency(std::int64_t hz) {
  const std::string field = FrequencyField(hz);
  const std::int64_t value = *DigitsValue(field);
  const std::int64_t mhz = value / 100000;
  const std::string mhzText = mhz > 0 ? " " + std::to_string(mhz) + "." : " ";
  const std::string number = " " + std::to_string(value);
  std::string text = mhzText + field.substr(2, 3) + "." + number.substr(number.size() - 2);
  if (text.size() == 9) text.insert(0, 1, ' ');
  if (text.size() == 7) text.insert(0, 2, ' ');
  return text;
}

std::string OffsetText(int hz) {
  hz = std::clamp(hz, -kMaxOffsetHz, kMaxOffsetHz);
  return (hz < 0 ? "-" : "+") + FixedDigits(std::abs(hz), 4);
}

std::optional<int> ParseOffsetText(std::string_view text) {
  if (text.size() != 5 || (text[0] != '+' && text[0] != '-')) return std::nullopt;
  auto magnitude = DigitsValue(text.substr(1));
  if (!magnitude) return std::nullopt;
  const int hz = static_cast<int>(*magnitude);
  return text[0] == '-' ? -hz : hz;
}

}  // namespace kenwood
