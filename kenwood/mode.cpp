#include "kenwood/mode.h"

namespace kenwood {

namespace {

// The three-character names of digits 0-6 one after the other, blank for
// none: the table the TS-440S controller shows and stores modes from.
constexpr std::string_view kModeNameTable = "   LSBUSBCW FM AM FSK";

int Index(Mode mode) {
  const int i = static_cast<int>(mode);
  return i >= 0 && i <= 6 ? i : 0;
}

}  // namespace

char ModeDigit(Mode mode) { return static_cast<char>('0' + Index(mode)); }

std::optional<Mode> ModeFromDigit(char digit) {
  if (digit < '0' || digit > '6') return std::nullopt;
  return static_cast<Mode>(digit - '0');
}

std::string_view PaddedModeName(Mode mode) { return kModeNameTable.substr(3 * Index(mode), 3); }

std::string_view ModeName(Mode mode) {
  std::string_view name = PaddedModeName(mode);
  return name.substr(0, name.find(' '));
}

std::optional<Mode> ModeFromPaddedName(std::string_view name) {
  if (name.size() != 3) return std::nullopt;
  for (int i = 0; i <= 6; ++i) {
    if (kModeNameTable.substr(3 * i, 3) == name) return static_cast<Mode>(i);
  }
  return std::nullopt;
}

}  // namespace kenwood
