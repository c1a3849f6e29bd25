// ReadField: every value the operator types goes through this one editor.
// It edits a fixed-width field at (fieldRow, fieldColumn), accepts only
// letters, digits and a few signs, and converts the text into the form the
// caller needs (fieldKind 1-7). An unusable entry shows "Invalid: Press a
// Key" on the row below and sets fieldInvalid, so that the caller asks again.
#include <cctype>
#include <string>

#include "vantrel/core/program.h"
#include "vantrel/ops/op_helpers.h"

namespace vantrel {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!IsDigit(c)) return false;
  return true;
}

// Characters that enter a field: codes 65-126, digits, ".", "-" and "+".
bool Accepted(unsigned char c) {
  return (c >= 65 && c <= 126) || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
}

// Kind 4: megahertz text to an 11-digit hertz string, or "" when invalid.
// Without a point the first digit is megahertz ("7123" is 7.123 MHz); with
// one the digits before it are megahertz (at most two) and a second point
// ("14.200.00") is dropped. At most eight digits from the 10 MHz digit on
// are kept.
std::string FrequencyFromText(std::string text) {
  std::size_t d1 = text.find('.');
  if (d1 == std::string::npos) {
    text = ("0" + text).substr(0, 8);
  } else {
    std::size_t d2 = text.find('.', d1 + 1);
    if (d2 != std::string::npos) text.erase(d2, 1);
    if (d1 > 2) return "";  // more than two megahertz digits
    if (d1 == 0) text = "00" + text;
    if (d1 == 1) text = "0" + text;
    text.erase(2, 1);
    text = text.substr(0, 8);
  }
  std::string hertz = "000" + text + std::string(8 - text.size(), '0');
  // Anything but digits (a sign, a letter, a third point) would go on the
  // wire as part of the command: refuse it.
  if (!AllDigits(hertz)) return "";
  long value = std::stol(hertz);
  if (value < 30000 || value > 29999999) return "";
  return hertz;
}

// Kind 5: a step of -1.27 to +1.27 kHz as its shortest decimal text with a
// sign ("+.5", "-1.27"), or "" when out of range.
std::string StepFromText(const std::string& text) {
  double value = TextToNumber(text);
  if (value < -1.27 || value > 1.27) return "";
  std::string out = NumberToText(value);
  if (!out.empty() && out[0] == ' ') out[0] = '+';
  return out;
}

}  // namespace

void Vantrel::ReadField() {
  auto& screen = p_.screen;
  s_.fieldInvalid = 0;
  std::string text;
  int column = s_.fieldColumn;
  const bool letterEnds = s_.fieldKind == 3 || s_.fieldKind == 5 || s_.fieldKind == 7;

  // Editing: the field ends after answerLength accepted keystrokes (a
  // deleted one still counts) or on Enter; a single menu letter ends it at once.
  for (int strokes = 0; strokes < s_.answerLength;) {
    if (letterEnds && text.size() == 1 && IsUpperLetter(text[0])) break;
    screen.Locate(s_.fieldRow, column);
    screen.SetCursorVisible(true);
    std::string key = WaitForKey();
    screen.SetCursorVisible(false);
    if (key.size() != 1) continue;  // extended keys are ignored
    unsigned char c = static_cast<unsigned char>(key[0]);
    if (c == 13) break;
    if (c == 8) {
      if (column == s_.fieldColumn) continue;
      --column;
      screen.PrintAt(s_.fieldRow, column, " ");
      screen.Locate(s_.fieldRow, column);
      if (!text.empty()) text.pop_back();
      continue;
    }
    if (!Accepted(c)) continue;
    if (c >= 97 && c <= 122) c = static_cast<unsigned char>(c - 32);
    char ch = static_cast<char>(c);
    screen.PrintAt(s_.fieldRow, column, std::string(1, ch));
    text += ch;
    ++column;
    ++strokes;
  }

  // Checking.
  if (text.empty()) {
    s_.answer = "";
    return;
  }
  const bool inKeys = s_.validKeys.find(text) != std::string::npos;
  if (text.size() == 1 && IsDigit(text[0])) text = "0" + text;
  const bool twoDigits = text.size() == 2 && IsDigit(text[0]) && IsDigit(text[1]);

  std::string result;
  bool valid = false;
  switch (s_.fieldKind) {
    case 1:
      valid = inKeys;
      result = text;
      break;
    case 2:
      valid = twoDigits;
      result = text;
      break;
    case 3:
      valid = inKeys || twoDigits;
      result = text;
      break;
    case 4:
      result = FrequencyFromText(text);
      valid = !result.empty();
      break;
    case 5:
      if (inKeys) {
        valid = true;
        result = text;
      } else if (text.size() != 1) {
        result = StepFromText(text);
        valid = !result.empty();
      }
      break;
    case 6: {
      valid = text.size() >= 3;
      for (char ch : text)
        if (!std::isalnum(static_cast<unsigned char>(ch))) valid = false;
      result = text;
      break;
    }
    case 7: {
      if (inKeys && text != "M") {
        valid = true;
        result = text;
        break;
      }
      std::string number = text == "M" ? ops::ChannelText(model_.memoryChannel()) : text;
      if (number.size() == 2 && AllDigits(number)) {
        int n = std::stoi(number);
        valid = true;
        result = n < 90 ? number : std::to_string(2 * n - 90);
      } else if (number.size() == 3 && number[0] == '9' && IsDigit(number[1]) && number[2] == 'T') {
        valid = true;
        result = std::to_string(2 * std::stoi(number.substr(0, 2)) - 89);
      }
      break;
    }
    default:
      break;
  }

  if (valid) {
    s_.answer = result;
    return;
  }
  RejectField();
}

void Vantrel::RejectField() {
  auto& screen = p_.screen;
  // Invalid entry: message, a key to acknowledge it, then a blank field.
  screen.Beep();
  screen.Beep();
  screen.PrintAt(s_.fieldRow + 1, 3, "Invalid: Press a Key");
  s_.answer = WaitForKey();
  screen.PrintAt(s_.fieldRow + 1, 3, std::string(20, ' '));
  screen.PrintAt(s_.fieldRow, s_.fieldColumn, std::string(s_.answerLength, ' '));
  screen.Locate(s_.fieldRow, s_.fieldColumn);
  s_.fieldInvalid = 1;
}

}  // namespace vantrel
