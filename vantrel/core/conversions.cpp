// Text to number as the field input and the menu table read it.
#include <cstdlib>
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

}  // namespace vantrel
