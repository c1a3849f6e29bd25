// Small pieces the key operations share: numeric text, the typed-frequency
// check and cut, key echo and the bar pictures of the passband controls.
#pragma once

#include <string>

#include "ts940ctl/core/program.h"

namespace ts940ctl::ops {

// Text to number as the operator's and the transceiver's texts are read:
// leading blanks skipped, an optional sign, digits and one decimal point up
// to the first other character; 0 when there is no number.
double NumericValue(const std::string& text);

// Digit value of one character ('0'-'9' give 0-9, anything else 0).
int DigitValue(char c);

// Character of a key text shown as its echo: the key itself when it is one
// printable character, otherwise a blank (control and extended keys).
std::string EchoText(const std::string& key);

// Upper-case form of a VFO letter typed as "a" or "b".
std::string UpperLetter(const std::string& key);

// Eleven-digit hertz field from a 7-digit field in units of 10 Hz.
std::string FieldToWire(const std::string& field);

// Percentage (1-100) to the two-digit value of "VB", "SL" and "SH".
std::string PassbandValue(int percentage);

// Shade bar of the passband pictures: INT(percentage / 12) shade characters.
std::string ShadeBar(int percentage);
inline constexpr char kShade = static_cast<char>(177);
inline constexpr char kVerticalLine = static_cast<char>(179);

}  // namespace ts940ctl::ops
