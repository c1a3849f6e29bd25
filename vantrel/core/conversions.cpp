// Frequency, mode and number conversions shared by the status display and
// the operations.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "vantrel/core/program.h"

namespace vantrel {

namespace {

constexpr const char* kModeNames = "   LSBUSBCW FM AM FSK";

// Character at 1-based position pos, or a blank beyond the end.
char At(const std::string& text, int pos) {
  return pos >= 1 && static_cast<std::size_t>(pos) <= text.size() ? text[pos - 1] : ' ';
}

}  // namespace

std::string FormatFrequency(const std::string& digits, int freqStart) {
  std::string out;
  for (int i = 0; i < 7; ++i) {
    if (i == 2 || i == 5) out += '.';
    out += At(digits, freqStart + i);
  }
  if (out[0] == '0') out[0] = ' ';
  return out;
}

std::string FrequencyDigits(const std::string& display) {
  std::string d = display;
  d.resize(9, ' ');
  if (d[0] == ' ') d[0] = '0';
  return "000" + d.substr(0, 2) + d.substr(3, 3) + d.substr(7, 2) + "0";
}

std::string ModeName(const std::string& digit) {
  if (digit.size() != 1 || digit[0] < '0' || digit[0] > '6') return "   ";
  return std::string(kModeNames + 3 * (digit[0] - '0'), 3);
}

std::string ModeDigitFromName(const std::string& name) {
  // Only whole entries of the table count; anything else is mode 0.
  const std::string table = kModeNames;
  for (int digit = 0; digit <= 6; ++digit) {
    if (table.compare(3 * digit, 3, name) == 0 && name.size() == 3) {
      return std::string(1, static_cast<char>('0' + digit));
    }
  }
  return "0";
}

std::string ApplyOffset(const std::string& display, const std::string& ifRecord) {
  std::string offset;
  for (int pos = 19; pos <= 23; ++pos) offset += At(ifRecord, pos);
  double hz = TextToNumber(FrequencyDigits(display)) + TextToNumber(offset);
  auto sum = static_cast<std::int64_t>(std::llround(hz));
  if (sum < 0) sum = 0;
  if (sum > 99999999999LL) sum = 99999999999LL;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%011lld", static_cast<long long>(sum));
  return FormatFrequency(buffer, 4);
}

double TextToNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::string number;
  bool point = false;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c >= '0' && c <= '9') {
      number += c;
    } else if (c == '.' && !point) {
      point = true;
      number += c;
    } else {
      break;
    }
  }
  if (number.empty() || number == ".") return 0;
  double value = std::strtod(number.c_str(), nullptr);
  return negative ? -value : value;
}

std::string NumberToText(double value) {
  // The shortest form that reads back as the same value (at most 15
  // significant digits), without exponent and without a leading zero.
  char buffer[64];
  double magnitude = std::fabs(value);
  std::string digits;
  for (int precision = 0; precision <= 15; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*f", precision, magnitude);
    digits = buffer;
    if (std::fabs(std::strtod(buffer, nullptr) - magnitude) <= magnitude * 1e-15) break;
  }
  if (digits.find('.') != std::string::npos) {
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  }
  if (digits.size() > 1 && digits[0] == '0' && digits[1] == '.') digits.erase(0, 1);
  if (digits.empty()) digits = "0";
  bool negative = value < 0 && digits != "0";
  return (negative ? "-" : " ") + digits;
}

}  // namespace vantrel
