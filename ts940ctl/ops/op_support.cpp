// Pure helpers of the key operations. Kept apart from the operations so that
// they can be tested without the rest of the program.
#include "ts940ctl/ops/op_support.h"

#include <cctype>
#include <cmath>

namespace ts940ctl {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string StripLeadingZeros(const std::string& digits) {
  std::size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? "" : digits.substr(first);
}

}  // namespace

std::string FrequencyToWire(const std::string& mhz) {
  // Integer part padded to 5 digits (MHz), fraction padded to 6 (down to Hz).
  std::size_t point = mhz.find('.');
  std::string whole = point == std::string::npos ? mhz : mhz.substr(0, point);
  std::string fraction = point == std::string::npos ? "" : mhz.substr(point + 1);
  if (whole.size() < 5) whole.insert(0, 5 - whole.size(), '0');
  if (fraction.size() < 6) fraction.append(6 - fraction.size(), '0');
  return whole + fraction.substr(0, 6);
}

CheckedFrequency CheckFrequencyText(const std::string& typed) {
  CheckedFrequency out;
  bool seenPoint = false;
  for (char c : typed) {
    if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else if (!IsDigit(c)) {
      out.result = FrequencyCheck::kBadCharacter;
      return out;
    }
  }
  std::size_t point = typed.find('.');
  std::string whole = StripLeadingZeros(point == std::string::npos ? typed : typed.substr(0, point));
  std::string fraction = point == std::string::npos ? "" : typed.substr(point + 1);

  // Range 0.15 to 29.99999 on the exact decimal value.
  std::string fiveDecimals = fraction.substr(0, std::min<std::size_t>(fraction.size(), 5));
  fiveDecimals.append(5 - fiveDecimals.size(), '0');
  bool beyondFive = fraction.size() > 5 && fraction.find_first_not_of('0', 5) != std::string::npos;
  bool tooLow = whole.empty() && fiveDecimals < "15000";
  bool tooHigh = whole.size() > 2 || (whole.size() == 2 && whole > "29") ||
                 (whole == "29" && fiveDecimals == "99999" && beyondFive);
  if (tooLow || tooHigh) {
    out.result = FrequencyCheck::kOutOfRange;
    return out;
  }

  // Cut to five decimal places, shortest form.
  std::size_t last = fiveDecimals.find_last_not_of('0');
  std::string kept = last == std::string::npos ? "" : fiveDecimals.substr(0, last + 1);
  out.text = (whole.empty() ? "0" : whole) + (kept.empty() ? "" : "." + kept);
  out.result = FrequencyCheck::kAccepted;
  return out;
}

namespace ops {

double NumericValue(const std::string& text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  double value = 0;
  double scale = 0;  // 0 before the decimal point, then 0.1, 0.01, ...
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.' && scale == 0) {
      scale = 0.1;
    } else if (IsDigit(c)) {
      if (scale == 0) {
        value = value * 10 + (c - '0');
      } else {
        value += scale * (c - '0');
        scale /= 10;
      }
    } else {
      break;
    }
  }
  return negative ? -value : value;
}

int DigitValue(char c) { return IsDigit(c) ? c - '0' : 0; }

std::string EchoText(const std::string& key) {
  if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32 &&
      static_cast<unsigned char>(key[0]) != 127) {
    return key;
  }
  return " ";
}

std::string UpperLetter(const std::string& key) {
  std::string out = key;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string FieldToWire(const std::string& field) {
  std::string digits = field + "0";
  if (digits.size() < 11) digits.insert(0, 11 - digits.size(), '0');
  return digits;
}

std::string PassbandValue(int percentage) {
  int value = 31 * (100 - percentage) / 100;
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

std::string ShadeBar(int percentage) { return std::string(percentage / 12, kShade); }

}  // namespace ops
}  // namespace ts940ctl
