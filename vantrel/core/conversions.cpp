// Number conversions of the field input and the menu table.
#include <cmath>
#include <cstdio>
#include <string>

#include "vantrel/core/program.h"

namespace vantrel {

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
