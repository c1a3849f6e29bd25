// The operating modes as both transceivers carry them on the wire: one digit,
// 1 LSB, 2 USB, 3 CW, 4 FM, 5 AM, 6 FSK, and 0 for none (an empty memory
// channel).
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kenwood {

enum class Mode { kNone = 0, kLsb = 1, kUsb = 2, kCw = 3, kFm = 4, kAm = 5, kFsk = 6 };

// The six modes in the order of their digits.
inline constexpr std::array<Mode, 6> kModes = {Mode::kLsb, Mode::kUsb, Mode::kCw,
                                               Mode::kFm,  Mode::kAm,  Mode::kFsk};

char ModeDigit(Mode mode);                    // '0'-'6'
std::optional<Mode> ModeFromDigit(char digit);  // '0'-'6', nothing else

// "LSB", "USB", "CW", "FM", "AM", "FSK"; "" for none.
std::string_view ModeName(Mode mode);
// The name blank-padded to three characters ("CW ", "   " for none).
std::string_view PaddedModeName(Mode mode);
// One of the seven three-character names exactly, three blanks included.
std::optional<Mode> ModeFromPaddedName(std::string_view name);

}  // namespace kenwood
