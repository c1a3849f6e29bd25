#include "vantrel/batch/memory_csv.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

#include "common/batch_io.h"
#include "common/files.h"
#include "kenwood/frequency_text.h"
#include "vantrel/core/program.h"
#include "vantrel/ops/memory_list.h"

namespace vantrel {

namespace {

constexpr std::size_t kRecordLength = 17;
constexpr std::size_t kFileLength = kRecordLength * kMemoryEntries;

void Say(const std::string& text) { std::fprintf(stderr, "vantrel: %s\n", text.c_str()); }

std::string Channels(std::size_t n) { return std::to_string(n) + (n == 1 ? " channel" : " channels"); }

bool EndsWithMry(const std::string& name) {
  if (name.size() < 4) return false;
  std::string ext = name.substr(name.size() - 4);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::toupper(c); });
  return ext == ".MRY";
}

struct Half {
  std::int64_t hz = 0;
  kenwood::Mode mode = kenwood::Mode::kNone;
};

// One record as the memory list holds it, checked so that writing it back
// gives the same bytes.
std::optional<Half> RecordHalf(std::string_view record, int index, std::string& reason) {
  const std::string where = "record " + std::to_string(index + 1) + ": ";
  const std::string label = MemoryEntryLabel(index);
  if (record.substr(0, 3) != label) {
    reason = where + "label \"" + std::string(record.substr(0, 3)) + "\" where \"" + label + "\" belongs";
    return std::nullopt;
  }
  const std::string_view text = record.substr(4, 13);
  const auto hz = EntryFrequency(text);
  const auto mode = EntryMode(text);
  if (!hz || kenwood::DisplayFrequency(*hz) != text.substr(0, 9)) {
    reason = where + "frequency \"" + std::string(text.substr(0, 9)) + "\" does not read";
    return std::nullopt;
  }
  if (!mode) {
    reason = where + "mode \"" + std::string(text.substr(10, 3)) + "\" does not read";
    return std::nullopt;
  }
  if (*hz == 0) return Half{};  // a cleared half
  const kenwood::ChirpLimits limits = kenwood::Ts440ChirpLimits();
  if (*hz < limits.minHz || *hz > limits.maxHz) {
    reason = where + "frequency " + kenwood::ChirpFrequency(*hz) + " MHz is outside the transceiver's range";
    return std::nullopt;
  }
  if (*mode == kenwood::Mode::kNone) {
    reason = where + "a frequency without a mode";
    return std::nullopt;
  }
  return Half{*hz, *mode};
}

}  // namespace

std::optional<std::vector<kenwood::Ts440Channel>> MemoryFileChannels(std::string_view contents,
                                                                     std::string& reason) {
  std::array<Half, kMemoryEntries> halves{};
  for (int i = 0; i < kMemoryEntries; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * kRecordLength;
    std::string record = at + kRecordLength <= contents.size() ? std::string(contents.substr(at, kRecordLength))
                                                               : ClearedMemoryEntry(i);
    auto half = RecordHalf(record, i, reason);
    if (!half) return std::nullopt;
    halves[static_cast<std::size_t>(i)] = *half;
  }
  std::vector<kenwood::Ts440Channel> channels;
  for (int n = 0; n < 100; ++n) {
    const Half rx = halves[static_cast<std::size_t>(ChannelIndex(n))];
    const Half tx = n >= kFirstSplitChannel ? halves[static_cast<std::size_t>(ChannelIndex(n) + 1)] : Half{};
    if (rx.hz == 0 && tx.hz != 0) {
      reason = "channel " + std::to_string(n) + " has a transmit half without a receive half";
      return std::nullopt;
    }
    channels.push_back({n, rx.hz, rx.mode, tx.hz, tx.mode});
  }
  return channels;
}

std::string MemoryFileContents(const std::vector<kenwood::Ts440Channel>& channels) {
  std::array<std::string, kMemoryEntries> table;
  for (int i = 0; i < kMemoryEntries; ++i) table[static_cast<std::size_t>(i)] = ClearedMemoryEntry(i);
  for (const kenwood::Ts440Channel& c : channels) {
    if (c.number < 0 || c.number > 99) continue;
    const int index = ChannelIndex(c.number);
    if (c.rxHz != 0) table[static_cast<std::size_t>(index)] = MemoryEntryLabel(index) + " " + EntryText(c.rxHz, c.rxMode);
    if (c.number >= kFirstSplitChannel && c.txHz != 0)
      table[static_cast<std::size_t>(index + 1)] = MemoryEntryLabel(index + 1) + " " + EntryText(c.txHz, c.txMode);
  }
  std::string contents;
  contents.reserve(kFileLength);
  for (const std::string& entry : table) contents += entry;
  return contents;
}

int ExportMemoryCsv(const std::string& memoryFile, const std::string& csvFile) {
  if (EndsWithMry(csvFile)) {
    Say(csvFile + ": the CSV file would replace a memory file; give a name that does not end in .MRY");
    return 1;
  }
  try {
    bool over = false;
    const std::string contents = common::ReadBoundedInput(memoryFile, kFileLength, over);
    if (over) {
      Say(memoryFile + ": not a memory file (longer than " + std::to_string(kFileLength) + " bytes)");
      return 1;
    }
    if (contents.empty()) {
      Say(memoryFile + ": the memory file is empty");
      return 1;
    }
    std::string reason;
    const auto channels = MemoryFileChannels(contents, reason);
    if (!channels) {
      Say(memoryFile + ": " + reason);
      return 1;
    }
    std::vector<kenwood::ChirpChannel> rows;
    for (const auto& c : *channels)
      if (auto row = kenwood::Ts440Row(c)) rows.push_back(*row);
    common::WriteWholeOutput(csvFile, kenwood::ChirpCsvText(rows));
    Say(Channels(rows.size()) + " of " + memoryFile + " written to " + common::OutputName(csvFile));
    return 0;
  } catch (const common::FileError& e) {
    Say(e.what());
    return 1;
  }
}

int ImportMemoryCsv(const std::string& csvFile, const std::string& memoryFile, bool force) {
  try {
    if (!force && common::FileExists(memoryFile)) {
      Say(memoryFile + " exists; --force replaces it");
      return 1;
    }
    bool over = false;
    const std::string text = common::ReadBoundedInput(csvFile, kenwood::kMaxCsvBytes, over);
    const std::string name = common::InputName(csvFile);
    if (over) {
      Say(name + ": the file is larger than 1 MiB");
      return 1;
    }
    kenwood::CsvError error;
    const auto rows = kenwood::ReadChirpCsv(text, kenwood::Ts440ChirpLimits(), error);
    if (!rows) {
      Say(name + (error.line > 0 ? ":" + std::to_string(error.line) : std::string()) + ": " + error.reason);
      return 1;
    }
    std::vector<kenwood::Ts440Channel> channels;
    for (const auto& row : *rows) channels.push_back(kenwood::Ts440ChannelOf(row));
    // A vantrel running in the memory file's directory would write its own
    // list over the import: the import is refused until it has ended.
    const std::size_t slash = memoryFile.rfind('/');
    const std::string config =
        (slash == std::string::npos ? std::string() : memoryFile.substr(0, slash + 1)) + kConfigFile;
    common::FileLock lock;
    if (common::FileExists(config) && !lock.TryLock(config)) {
      Say("another vantrel is using this directory");
      return 1;
    }
    if (force || memoryFile == "-") {
      common::WriteWholeOutput(memoryFile, MemoryFileContents(channels));
    } else {
      try {
        common::WriteNewFileAtomically(memoryFile, MemoryFileContents(channels));
      } catch (const common::FileError& e) {
        if (e.code() != EEXIST) throw;
        Say(memoryFile + " exists; --force replaces it");
        return 1;
      }
    }
    Say(Channels(channels.size()) + " of " + name + " written to " + memoryFile);
    return 0;
  } catch (const common::FileError& e) {
    Say(e.what());
    return 1;
  }
}

std::optional<int> RunMemoryCsvCommand(int argc, char** argv, const common::AppInfo& info) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const auto mode = std::find_if(args.begin(), args.end(),
                                 [](const std::string& a) { return a == "--export-memory" || a == "--import-memory"; });
  if (mode == args.end()) return std::nullopt;
  const bool importing = *mode == "--import-memory";
  bool force = false;
  std::vector<std::string> names;
  std::string bad;
  for (auto it = args.begin(); it != args.end(); ++it) {
    if (it == mode) continue;
    if (*it == "--force" && importing) {
      force = true;
    } else if (it > mode && names.size() < 2 && (*it == "-" || !it->starts_with("-"))) {
      names.push_back(*it);
    } else if (bad.empty()) {
      bad = *it;
    }
  }
  if (!bad.empty() || names.size() != 2 || names[0].empty() || names[1].empty()) {
    const std::string message = !bad.empty() ? *mode + " takes no argument " + bad
                                             : *mode + (importing ? " needs FILE.csv NAME.MRY" : " needs NAME.MRY FILE.csv");
    std::fprintf(stderr, "vantrel: %s\n%s", message.c_str(), common::UsageText(info).c_str());
    return 2;
  }
  return importing ? ImportMemoryCsv(names[0], names[1], force) : ExportMemoryCsv(names[0], names[1]);
}

}  // namespace vantrel
