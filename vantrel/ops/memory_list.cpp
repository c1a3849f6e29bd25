// The memory list: its .MRY file (110 records of 17 bytes), loading, saving,
// single-entry updates, reading all channels from the transceiver, and the
// list the start-up begins with.
#include <cerrno>
#include <cstdio>
#include <string>

#include "common/files.h"
#include "kenwood/digits.h"
#include "kenwood/frequency_text.h"
#include "kenwood/messages.h"
#include "vantrel/core/commands.h"
#include "vantrel/core/program.h"
#include "vantrel/ui/progress_line.h"

namespace vantrel {

namespace {

constexpr std::size_t kRecordLength = 17;
constexpr std::size_t kEntries = kMemoryEntries;
constexpr std::size_t kFileLength = kRecordLength * kEntries;  // 1870

std::array<std::string, kEntries> ClearedTable() {
  std::array<std::string, kEntries> table;
  for (std::size_t i = 0; i < kEntries; ++i) table[i] = ClearedMemoryEntry(static_cast<int>(i));
  return table;
}

// A stored memory file name is used unless it could reach outside the
// current directory or cannot name a file there ("/", "." or "..", a
// control character), or names the configuration file itself.
bool IsUsableMemoryFileName(const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name == kConfigFile) return false;
  for (unsigned char c : name) {
    if (c == '/' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

}  // namespace

std::string MemoryEntryLabel(int index) {
  if (index < kFirstSplitChannel) return kenwood::FixedDigits(index, 2) + "f";
  const auto [channel, half] = EntryChannel(index);
  return kenwood::FixedDigits(channel, 2) + (half == kenwood::MemoryHalf::kReceive ? "r" : "t");
}

std::string ClearedMemoryEntry(int index) { return MemoryEntryLabel(index) + "  0.000.00    "; }

int ChannelIndex(int channel) { return channel < kFirstSplitChannel ? channel : 2 * channel - 90; }

EntryPlace EntryChannel(int index) {
  if (index < kFirstSplitChannel) return {index, kenwood::MemoryHalf::kReceive};
  // The halves of channels 90-99 alternate, receive at even offsets from 90.
  const int offset = index - kFirstSplitChannel;
  return {kFirstSplitChannel + offset / 2,
          offset % 2 == 0 ? kenwood::MemoryHalf::kReceive : kenwood::MemoryHalf::kTransmit};
}

std::string EntryText(std::int64_t hz, kenwood::Mode mode) {
  return kenwood::DisplayFrequency(hz) + " " + std::string(kenwood::PaddedModeName(mode));
}

std::optional<std::int64_t> EntryFrequency(std::string_view text) {
  std::string display(text.substr(0, 9));
  if (display.size() < 9) return std::nullopt;
  display[2] = display[6] = '.';
  return kenwood::ParseDisplayFrequency(display);
}

std::optional<kenwood::Mode> EntryMode(std::string_view text) {
  if (text.size() < 13) return std::nullopt;
  return kenwood::ModeFromPaddedName(text.substr(10, 3));
}

void Vantrel::OpenMemoryFile() {
  memoryFile_.Open(memory_.fileName, kRecordLength, common::RecordFile::Access::kReadWrite);
}

bool Vantrel::ReadMemoryFile(const std::string& name, std::array<std::string, kMemoryEntries>& table) {
  try {
    memoryFile_.Open(name, kRecordLength, common::RecordFile::Access::kRead);
    if (memoryFile_.Length() == 0) {
      memoryFile_.Close();
      return false;
    }
    for (std::size_t i = 0; i < kEntries; ++i) {
      bool complete = false;
      std::string record = memoryFile_.Read(i + 1, &complete);
      table[i] = complete ? common::GetField(record, 0, 3) + " " + common::GetField(record, 4, 9) +
                                " " + common::GetField(record, 14, 3)
                          : ClearedMemoryEntry(static_cast<int>(i));
    }
    memoryFile_.Close();
    return true;
  } catch (const common::FileError& e) {
    memoryFile_.Abandon();
    if (e.code() == ENOENT) return false;
    throw;
  }
}

void Vantrel::LoadMemoryFile() {
  std::array<std::string, kEntries> table;
  memory_.table = ReadMemoryFile(memory_.fileName, table) ? table : ClearedTable();
}

void Vantrel::SaveMemoryFile() {
  // The whole file is replaced at once, so an interrupted save never leaves
  // a mixture of old and new records.
  std::string contents;
  contents.reserve(kFileLength);
  for (std::size_t i = 0; i < kEntries; ++i) {
    std::string entry = memory_.table[i];
    entry.resize(kRecordLength, ' ');
    std::string record(kRecordLength, ' ');
    common::SetField(record, 0, 3, entry.substr(0, 3));
    common::SetField(record, 4, 9, entry.substr(4, 9));
    common::SetField(record, 14, 3, entry.substr(14, 3));
    contents += record;
  }
  if (memoryFile_.IsOpen()) memoryFile_.Close();
  common::WriteFileAtomically(memory_.fileName, contents);
}

void Vantrel::UpdateMemoryEntry(int entryIndex, const std::string& entryText) {
  if (entryIndex < 0 || entryIndex >= static_cast<int>(kEntries)) return;
  const auto index = static_cast<std::size_t>(entryIndex);
  std::string text = entryText;
  text.resize(13, ' ');
  std::string& entry = memory_.table[index];
  entry.resize(kRecordLength, ' ');
  entry.replace(4, 13, text);

  try {
    bool whole = true;
    try {
      OpenMemoryFile();
      whole = memoryFile_.Length() != kFileLength;
    } catch (const common::FileError& e) {
      if (e.code() != ENOENT) throw;
    }
    if (whole) {
      // Missing, short or damaged: writing one record would leave a gap of
      // undefined bytes, so the whole list is written instead.
      memoryFile_.Close();
      SaveMemoryFile();
    } else {
      std::string record = memoryFile_.Read(index + 1);
      common::SetField(record, 4, 9, text.substr(0, 9));
      common::SetField(record, 14, 3, text.substr(10, 3));
      memoryFile_.Write(index + 1, record);
      memoryFile_.Close();  // synced: the entry is on disk before it is shown
    }
  } catch (const common::FileError& e) {
    // The list keeps the new entry; the file stays as it was.
    memoryFile_.Abandon();
    ReportFileError(e, "saved");
  }

  // On the page shown, the text after the label and its blank.
  if (const auto at = MemoryListPlace(entryIndex, memory_.page)) p_.screen.PrintAt(at->row, at->column + 4, text);
}

kenwood::MemoryRecord Vantrel::RewriteMemory(kenwood::MemoryHalf half, int channel,
                                             const std::function<void(kenwood::MemoryRecord&)>& edit) {
  kenwood::MemoryRecord record = SendCommand<kenwood::MemoryRecord>(MemoryReadCommand(half, channel));
  edit(record);
  SendPlain(record.Encode("Mw"));
  return record;
}

void Vantrel::ReadRadioMemories() {
  // Filled into a copy: a time-out part-way leaves the list as it was.
  std::array<std::string, kMemoryEntries> table = memory_.table;
  // 110 exchanges, about 7 seconds at 4800 baud: counted on the start-up
  // screen, and gone however the reading ends.
  ProgressLine progress(p_.screen, kStartupReadPlace, "Reading memory", kMemoryEntries);
  int read = 0;
  for (int n = 0; n < 100; ++n) {
    for (int half = 0; half < (n >= kFirstSplitChannel ? 2 : 1); ++half) {
      const auto record = SendCommand<kenwood::MemoryRecord>(MemoryReadCommand(static_cast<kenwood::MemoryHalf>(half), n));
      const int index = ChannelIndex(n) + half;
      table[static_cast<std::size_t>(index)] = MemoryEntryLabel(index) + " " + EntryText(record.hz, record.mode);
      progress.Show(++read);
    }
  }
  memory_.table = table;
}

void Vantrel::FirstUseMemoryFile() {
  configFile_.Close();
  // A time-out while reading leaves nothing saved and no name stored.
  ReadRadioMemories();
  memory_.page = 55;
  // The name is stored only once its file is saved, so that an
  // interrupted first use is a first use again at the next start.
  try {
    SaveMemoryFile();
    StoreMemoryFileName();
  } catch (const common::FileError& e) {
    configFile_.Abandon();
    StartupFileNotice(std::string(e.what()) + "; the list is not saved.");
  }
}

void Vantrel::StoreMemoryFileName() {
  try {
    OpenConfig();
    std::string record = configFile_.Read(1);
    common::SetField(record, 0, 12, memory_.fileName);
    configName_ = common::GetField(record, 0, 12);
    configFile_.Write(1, record);
    configFile_.Close();
  } catch (const common::FileError&) {
    configFile_.Abandon();
    throw;
  }
}

void Vantrel::LoadStartupMemoryList() {
  OpenConfig();
  configFile_.Close();
  const std::string stored = configName_.substr(0, configName_.find(' '));
  const bool usable = IsUsableMemoryFileName(stored);
  if (!stored.empty() && !usable) {
    StartupFileNotice("The memory file name stored in vantrel.def cannot be used; DEFAULT.MRY is used.");
  }
  memory_.fileName = usable ? stored : "DEFAULT.MRY";

  // A file with records is loaded, and never replaced by a first use.
  std::array<std::string, kEntries> table;
  bool found = false;
  try {
    found = ReadMemoryFile(memory_.fileName, table);
  } catch (const common::FileError& e) {
    StartupFileNotice(std::string(e.what()) + "; the list starts empty.");
    memory_.table = ClearedTable();
    return;
  }
  if (found) {
    memory_.table = table;
    if (!usable) {
      try {
        StoreMemoryFileName();
      } catch (const common::FileError& e) {
        StartupFileNotice(e.what());
      }
    }
    return;
  }
  // No file, or an empty one: read the transceiver's channels into it.
  FirstUseMemoryFile();
}

}  // namespace vantrel
