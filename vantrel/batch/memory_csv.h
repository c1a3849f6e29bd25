// vantrel's memory files as CHIRP CSV, without the full screen and without
// the transceiver: --export-memory NAME.MRY FILE.csv writes the channels of
// a memory file, --import-memory FILE.csv NAME.MRY makes a memory file of
// them. A memory file vantrel wrote comes back byte for byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/app.h"
#include "kenwood/chirp_csv.h"

namespace vantrel {

// The 100 channels a memory file's contents hold (missing records read as
// cleared entries, as when vantrel loads the file); none, with the reason,
// when a record cannot be carried over unchanged.
std::optional<std::vector<kenwood::Ts440Channel>> MemoryFileChannels(std::string_view contents,
                                                                     std::string& reason);
// The 1870 bytes of a memory file with these channels (channels not given
// are cleared).
std::string MemoryFileContents(const std::vector<kenwood::Ts440Channel>& channels);

// The batch modes; messages go to stderr, the result is the exit code.
int ExportMemoryCsv(const std::string& memoryFile, const std::string& csvFile);
int ImportMemoryCsv(const std::string& csvFile, const std::string& memoryFile, bool force);

// The usage lines of the two modes, for --help.
inline constexpr const char* kMemoryCsvUsage =
    "  --export-memory NAME.MRY FILE.csv\n"
    "                  write the channels of a memory file as CHIRP CSV (- stdout)\n"
    "  --import-memory FILE.csv NAME.MRY [--force]\n"
    "                  make a memory file of a CHIRP CSV file (- stdin); an\n"
    "                  existing NAME.MRY is replaced only with --force\n";

// Runs the mode when the command line asks for one (nothing else may be
// given with it): its exit code, 2 for a command line that does not read.
// Nullopt otherwise.
std::optional<int> RunMemoryCsvCommand(int argc, char** argv, const common::AppInfo& info);

}  // namespace vantrel
