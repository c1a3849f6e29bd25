// The memory list: 110 entries of 17 characters, one per channel and one
// more per transmit half of channels 90-99, as they stand in a ".MRY" file.
// An entry is its label ("05f", "95r", "95t"), a blank, the frequency in
// display form, a blank and the padded mode name.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kenwood/messages.h"
#include "kenwood/mode.h"

namespace vantrel {

inline constexpr int kMemoryEntries = 110;

struct MemoryList {
  std::array<std::string, kMemoryEntries> table;
  std::string fileName;  // the current memory file
  int page = 0;          // the first entry shown: 0 or 55
};

// The label of entry 0-109 ("00f".."89f", "90r", "90t", .. "99t") and a
// cleared entry with it.
std::string MemoryEntryLabel(int index);
std::string ClearedMemoryEntry(int index);

// Memory-list index of a channel's receive (or only) half: 00-89 their own
// number, 90-99 at 2n - 90; the transmit half is the next index.
int ChannelIndex(int channel);

// The other way: the channel (00-99) and half that entry 0-109 stands for.
struct EntryPlace {
  int channel = 0;
  kenwood::MemoryHalf half = kenwood::MemoryHalf::kReceive;
};
EntryPlace EntryChannel(int index);

// The 13 characters of an entry after its label and blank: frequency, a
// blank, mode name.
std::string EntryText(std::int64_t hz, kenwood::Mode mode);
// What such a text holds, or none for a damaged one: the frequency (the
// places of the points are not looked at, as the file's separators are
// not) and a mode the transceiver knows, three blanks being none.
std::optional<std::int64_t> EntryFrequency(std::string_view text);
std::optional<kenwood::Mode> EntryMode(std::string_view text);

}  // namespace vantrel
