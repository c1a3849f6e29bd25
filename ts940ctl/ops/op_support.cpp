// Pure helpers of the key operations. Kept apart from the operations so that
// they can be tested without the rest of the program.
#include "ts940ctl/ops/op_support.h"

#include "ts940ctl/core/status_display.h"

namespace ts940ctl::ops {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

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

bool CancelKey(const std::string& key) { return key.empty() || key == "\x1b"; }

std::string EchoText(const std::string& key) {
  if (key.size() == 1 && static_cast<unsigned char>(key[0]) >= 32 &&
      static_cast<unsigned char>(key[0]) != 127) {
    return key;
  }
  return " ";
}

std::optional<kenwood::Vfo> VfoKey(const std::string& key) {
  if (key == "A" || key == "a") return kenwood::Vfo::kA;
  if (key == "B" || key == "b") return kenwood::Vfo::kB;
  return std::nullopt;
}

std::optional<kenwood::Mode> MenuMode(const std::string& key) {
  const int value = static_cast<int>(NumericValue(key));
  if (key.size() != 1 || value < 1 || value > 6) return std::nullopt;
  return kModeOrder[static_cast<std::size_t>(value - 1)];
}

std::string ChannelDigits(const std::optional<int>& bank, const std::optional<int>& channel) {
  if (bank && channel) return kenwood::MemoryChannel{*bank, *channel}.Encode();
  return DigitText(bank) + "0" + DigitText(channel);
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
  const std::size_t point = typed.find('.');
  std::string whole = point == std::string::npos ? typed : typed.substr(0, point);
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  const std::string fraction = point == std::string::npos ? "" : typed.substr(point + 1);

  // Range 0.15 to 29.99999 on the exact decimal value.
  std::string fiveDecimals = fraction.substr(0, std::min<std::size_t>(fraction.size(), 5));
  fiveDecimals.append(5 - fiveDecimals.size(), '0');
  const bool beyondFive = fraction.size() > 5 && fraction.find_first_not_of('0', 5) != std::string::npos;
  const bool tooLow = whole.empty() && fiveDecimals < "15000";
  const bool tooHigh = whole.size() > 2 || (whole.size() == 2 && whole > "29") ||
                       (whole == "29" && fiveDecimals == "99999" && beyondFive);
  if (tooLow || tooHigh) {
    out.result = FrequencyCheck::kOutOfRange;
    return out;
  }

  // Cut to five decimal places: whole megahertz and units of 10 Hz.
  const std::int64_t megahertz = whole.empty() ? 0 : std::stoll(whole);
  out.hz = megahertz * 1'000'000 + std::stoll(fiveDecimals) * 10;
  out.result = FrequencyCheck::kAccepted;
  return out;
}

std::string PassbandValue(int percentage) {
  int value = 31 * (100 - percentage) / 100;
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

std::string ShadeBar(int percentage) { return std::string(percentage / 12, kShade); }

}  // namespace ts940ctl::ops
