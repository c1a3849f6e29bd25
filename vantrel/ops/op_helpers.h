// Small helpers shared by the operations.
#pragma once

#include <optional>
#include <string>

#include "kenwood/digits.h"
#include "vantrel/core/program.h"

namespace vantrel::ops {

// Characters from a 1-based position, blank padded to the length asked for.
inline std::string Mid(const std::string& text, std::size_t position, std::size_t length) {
  std::string out = position >= 1 && position <= text.size() ? text.substr(position - 1, length) : "";
  out.resize(length, ' ');
  return out;
}

inline std::string Padded(std::string text, std::size_t length) {
  text.resize(length, ' ');
  return text;
}

// A memory channel as the prompts show it ("05"); "" when none is known.
inline std::string ChannelText(std::optional<int> channel) {
  return channel ? kenwood::FixedDigits(*channel, 2) : "";
}

// Reads the field until it is valid; `prompt` runs before every try.
template <class Prompt>
FieldEntry AskUntilValid(Vantrel& v, const Field& field, Prompt prompt) {
  for (;;) {
    prompt();
    if (auto entry = v.ReadField(field)) return *entry;
  }
}

}  // namespace vantrel::ops
