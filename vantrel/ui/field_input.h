// Field input: every value the operator types goes through one editor. A
// field has a fixed width at a screen place and accepts only letters,
// digits and a few signs; what was typed is then checked and converted for
// the field's kind, or refused with "Invalid: Press a Key".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

enum class FieldKind {
  kLetter,      // one of the field's letters
  kTwoDigits,   // 00-99; one digit gets a leading "0"
  kMenuChoice,  // a letter, or a memory channel of one or two digits
  kFrequency,   // megahertz as typed: 30 kHz to 29.999999 MHz
  kIncrement,   // a letter, or a step of -1.27 to +1.27 kHz
  kFileName,    // 3 or more letters and digits
  kCopySource,  // a letter, a channel, or 90-99 followed by "T": a memory-list index
};

struct Field {
  int row = 0;
  int column = 0;
  int width = 1;  // accepted keystrokes that end the field (deleted ones count)
  FieldKind kind = FieldKind::kLetter;
  std::string_view letters = {};  // the letters that count as a choice
  // What "M" stands for in a copy source: the current memory channel.
  std::optional<int> currentChannel = std::nullopt;
};

// What a valid field gave: nothing (Enter on an empty field), or one of
// these, as the kind allows.
struct FieldEntry {
  std::optional<char> letter;  // one of the field's letters, upper case
  // kTwoDigits, kMenuChoice: a channel 00-99; kCopySource: a memory-list
  // index 0-109.
  std::optional<int> number;
  std::optional<std::int64_t> hz;    // kFrequency
  std::optional<double> kilohertz;   // kIncrement
  std::string name;                  // kFileName, upper case

  bool Empty() const { return !letter && !number && !hz && !kilohertz && name.empty(); }
};

// The checks of a field on the text typed into it (upper case); none when
// the text is refused.
std::optional<FieldEntry> CheckField(const Field& field, std::string text);

// A number from text as BASIC's VAL reads it: blanks, a sign, digits and
// one point up to the first other character; 0 when there is none.
double TextToNumber(std::string_view text);

}  // namespace vantrel
