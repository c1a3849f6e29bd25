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

// A memory channel as the prompts show it ("05"); "" when none is known.
inline std::string ChannelText(std::optional<int> channel) {
  return channel ? kenwood::FixedDigits(*channel, 2) : "";
}

// The selection field below a pull-down.
inline Field SelectionField(const MenuPrompt& at, std::string_view letters, int width, FieldKind kind) {
  return Field{.row = at.row, .column = at.column, .width = width, .kind = kind, .letters = letters};
}

// What FREQ and MODE work on, from their selection ("ABMQ", or a channel
// typed): a VFO, or a memory channel ("M": the current one) and whether it
// has a transmit half. None for Quit, an empty entry, or "M" while no
// channel is known.
struct OperationSource {
  std::optional<kenwood::Vfo> vfo;
  int channel = 0;
  bool split = false;
  std::string name;  // as the prompts show it: "A", "B" or the channel's two digits
};
inline std::optional<OperationSource> ResolveSource(const RadioModel& model, const FieldEntry& entry) {
  OperationSource source;
  if (entry.letter == 'A' || entry.letter == 'B') {
    source.vfo = entry.letter == 'B' ? kenwood::Vfo::kB : kenwood::Vfo::kA;
    source.name = std::string(1, *entry.letter);
    return source;
  }
  const std::optional<int> channel = entry.letter == 'M' ? model.memoryChannel() : entry.number;
  if (!channel) return std::nullopt;
  source.channel = *channel;
  source.split = (entry.letter == 'M' && model.ChannelHasTransmitHalf()) || *channel >= kFirstSplitChannel;
  source.name = ChannelText(channel);
  return source;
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
