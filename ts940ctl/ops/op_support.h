// Small pieces the key operations share: the operator's texts and keys, the
// typed-frequency check and cut, and the values of the passband controls.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kenwood/messages.h"
#include "kenwood/mode.h"

namespace ts940ctl::ops {

// Text to number as the operator's texts are read: leading blanks skipped,
// an optional sign, digits and one decimal point up to the first other
// character; 0 when there is no number.
double NumericValue(const std::string& text);

// Digit value of one character ('0'-'9' give 0-9, anything else 0).
int DigitValue(char c);

// No key within the wait, or Esc: the question is cancelled.
bool CancelKey(const std::string& key);

// Character of a key text shown as its echo: the key itself when it is one
// printable character, otherwise a blank (control and extended keys).
std::string EchoText(const std::string& key);

// The VFO a key names at a VFO question: "A"/"a" or "B"/"b".
std::optional<kenwood::Vfo> VfoKey(const std::string& key);

// The mode a key chooses in the mode menus, which list LSB, USB, CW, AM, FM
// and FSK as 1 to 6.
std::optional<kenwood::Mode> MenuMode(const std::string& key);

// Bank and channel as the memory commands carry them: the bank digit and the
// channel in two digits ("MC" + "203" + ";"). Before the first report they
// are not known, and only what is known is written.
std::string ChannelDigits(const std::optional<int>& bank, const std::optional<int>& channel);

// A typed frequency in megahertz, checked and cut to 10 Hz on its decimal
// text (never through binary floating point): only digits and at most one
// decimal point, 0.15 to 29.99999.
enum class FrequencyCheck { kAccepted, kBadCharacter, kOutOfRange };
struct CheckedFrequency {
  FrequencyCheck result = FrequencyCheck::kBadCharacter;
  std::int64_t hz = 0;  // when accepted
};
CheckedFrequency CheckFrequencyText(const std::string& typed);

// Where a frequency question asks at column 25 of its row, and how it blanks
// a refused entry: from blankCol, at least the width for its refusal.
struct FrequencyQuestion {
  int row;
  const char* prompt;
  int blankCol;
  std::size_t badCharacterWidth, outOfRangeWidth;
};

// Percentage (1-100) to the two-digit value of "VB", "SL" and "SH".
std::string PassbandValue(int percentage);

// Shade bar of the passband pictures: INT(percentage / 12) shade characters.
std::string ShadeBar(int percentage);
inline constexpr char kShade = static_cast<char>(177);
inline constexpr char kVerticalLine = static_cast<char>(179);

}  // namespace ts940ctl::ops
