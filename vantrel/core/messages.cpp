#include "vantrel/core/messages.h"

#include <algorithm>

#include "kenwood/status_report.h"

namespace vantrel {

namespace {

// Characters from..to (1-based, inclusive) are all digits.
bool Digits(std::string_view text, std::size_t from, std::size_t to) {
  return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from - 1),
                     text.begin() + static_cast<std::ptrdiff_t>(to),
                     [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

bool HasWellFormedFields(std::string_view message) {
  switch (message.size()) {
    case kenwood::IfReport::kLength:
      // Frequency 3-13; offset sign 19 and digits 20-23; the switches,
      // channel, mode, function, scan and split digits 24-33.
      return kenwood::IfReport::IsFramed(message) && Digits(message, 3, 13) &&
             (message[18] == '+' || message[18] == '-') && Digits(message, 20, 33);
    case 14:  // "FA" or "FB" and 11 digits of hertz
      return Digits(message, 3, 13);
    case 24:  // half, channel, 11 digits of hertz, mode and the digits after it
      return Digits(message, 3, 23);
    default:
      return true;
  }
}

}  // namespace vantrel
