#include "vantrel/ui/field_input.h"

#include <cctype>
#include <cstdlib>

#include "common/keyboard.h"
#include "kenwood/digits.h"
#include "vantrel/core/program.h"

namespace vantrel {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

// Characters that enter a field: codes 65-126 (letters and [ \ ] ^ _ ` { | }
// ~), digits, ".", "-" and "+".
bool Accepted(unsigned char c) {
  return (c >= 'A' && c <= '~') || IsDigit(static_cast<char>(c)) || c == '.' || c == '-' || c == '+';
}

// A frequency in megahertz as typed, in hertz; none when it is refused.
// Without a point the first digit is megahertz ("7123" is 7.123 MHz); with
// one the digits before it are megahertz (at most two) and a second point
// ("14.200.00") is dropped. At most eight digits from the 10 MHz digit on
// are kept.
std::optional<std::int64_t> FrequencyFromText(std::string text) {
  std::size_t d1 = text.find('.');
  if (d1 == std::string::npos) {
    text = ("0" + text).substr(0, 8);
  } else {
    std::size_t d2 = text.find('.', d1 + 1);
    if (d2 != std::string::npos) text.erase(d2, 1);
    if (d1 > 2) return std::nullopt;  // more than two megahertz digits
    if (d1 == 0) text = "00" + text;
    if (d1 == 1) text = "0" + text;
    text.erase(2, 1);
    text = text.substr(0, 8);
  }
  // Anything but digits (a sign, a letter, a third point) is refused.
  const auto tens = kenwood::DigitsValue(text);
  if (!tens) return std::nullopt;
  // The eight digits from 10 MHz to 1 Hz, missing ones on the right "0".
  std::int64_t hz = *tens;
  for (std::size_t i = text.size(); i < 8; ++i) hz *= 10;
  if (hz < 30000 || hz > 29999999) return std::nullopt;
  return hz;
}

// A step of -1.27 to +1.27 kHz; none when out of range.
std::optional<double> StepFromText(const std::string& text) {
  const double value = TextToNumber(text);
  if (value < -1.27 || value > 1.27) return std::nullopt;
  return value;
}

}  // namespace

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

std::optional<FieldEntry> CheckField(const Field& field, std::string text) {
  FieldEntry entry;
  if (text.empty()) return entry;
  const bool inKeys = text.size() == 1 && field.letters.find(text[0]) != std::string_view::npos;
  if (text.size() == 1 && IsDigit(text[0])) text = "0" + text;
  const bool twoDigits = text.size() == 2 && kenwood::AllDigits(text);

  switch (field.kind) {
    case FieldKind::kLetter:
      if (!inKeys) return std::nullopt;
      entry.letter = text[0];
      return entry;
    case FieldKind::kTwoDigits:
      if (!twoDigits) return std::nullopt;
      entry.number = std::stoi(text);
      return entry;
    case FieldKind::kMenuChoice:
      if (inKeys) {
        entry.letter = text[0];
      } else if (twoDigits) {
        entry.number = std::stoi(text);
      } else {
        return std::nullopt;
      }
      return entry;
    case FieldKind::kFrequency:
      entry.hz = FrequencyFromText(text);
      if (!entry.hz) return std::nullopt;
      return entry;
    case FieldKind::kIncrement:
      if (inKeys) {
        entry.letter = text[0];
        return entry;
      }
      // A single character that is neither a digit nor a letter is refused.
      if (text.size() == 1) return std::nullopt;
      entry.kilohertz = StepFromText(text);
      if (!entry.kilohertz) return std::nullopt;
      return entry;
    case FieldKind::kFileName:
      if (text.size() < 3) return std::nullopt;
      for (char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c))) return std::nullopt;
      entry.name = text;
      return entry;
    case FieldKind::kCopySource: {
      if (inKeys && text != "M") {
        entry.letter = text[0];
        return entry;
      }
      // "M" is the current channel, as if typed; 90-99 stand for their
      // receive halves, 90T-99T for their transmit halves.
      std::string number = text;
      if (text == "M") number = field.currentChannel ? kenwood::FixedDigits(*field.currentChannel, 2) : "";
      if (number.size() == 2 && kenwood::AllDigits(number)) {
        const int n = std::stoi(number);
        entry.number = ChannelIndex(n);
      } else if (number.size() == 3 && number[0] == '9' && IsDigit(number[1]) && number[2] == 'T') {
        entry.number = ChannelIndex(std::stoi(number.substr(0, 2))) + 1;
      } else {
        return std::nullopt;
      }
      return entry;
    }
  }
  return std::nullopt;
}

std::optional<FieldEntry> Vantrel::ReadField(const Field& field) {
  auto& screen = p_.screen;
  lastFieldRow_ = field.row;
  std::string text;
  int column = field.column;
  const bool letterEnds = field.kind == FieldKind::kMenuChoice || field.kind == FieldKind::kIncrement ||
                          field.kind == FieldKind::kCopySource;

  // Editing: the field ends after `width` accepted keystrokes (a deleted
  // one still counts) or on Enter; a single menu letter ends it at once.
  for (int strokes = 0; strokes < field.width;) {
    if (letterEnds && text.size() == 1 && IsUpperLetter(text[0])) break;
    screen.Locate(field.row, column);
    screen.SetCursorVisible(true);
    const std::string key = WaitForKey();
    screen.SetCursorVisible(false);
    if (key.size() != 1) continue;  // extended keys are ignored
    char c = key[0];
    if (c == common::key::kEnter) break;
    if (c == common::key::kBackspace) {
      if (column == field.column) continue;
      --column;
      screen.PrintAt(field.row, column, " ");
      screen.Locate(field.row, column);
      if (!text.empty()) text.pop_back();
      continue;
    }
    if (!Accepted(static_cast<unsigned char>(c))) continue;
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    screen.PrintAt(field.row, column, std::string(1, c));
    text += c;
    ++column;
    ++strokes;
  }

  auto entry = CheckField(field, text);
  if (!entry) RejectField(field);
  return entry;
}

void Vantrel::RejectField(const Field& field) {
  auto& screen = p_.screen;
  // Invalid entry: message, a key to acknowledge it, then a blank field.
  screen.Beep();
  screen.Beep();
  screen.PrintAt(field.row + 1, 3, "Invalid: Press a Key");
  WaitForKey();
  screen.PrintAt(field.row + 1, 3, std::string(20, ' '));
  screen.PrintAt(field.row, field.column, std::string(static_cast<std::size_t>(field.width), ' '));
  screen.Locate(field.row, field.column);
}

}  // namespace vantrel
