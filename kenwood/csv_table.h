// Comma-separated tables as spreadsheets and other programs write them: an
// optional UTF-8 byte-order mark, lines ended by LF, CR LF or CR alone,
// fields in double quotes (with "" for a quote, and commas or line ends
// inside), blank lines. Reading is bounded: the text, each line and the number of fields
// have limits, and binary content is refused before anything is parsed.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kenwood {

inline constexpr std::size_t kMaxCsvBytes = 1024 * 1024;  // 1 MiB
inline constexpr std::size_t kMaxCsvLineBytes = 4096;     // 4 KiB

struct CsvRow {
  int line = 0;  // the line it begins on, from 1
  std::vector<std::string> fields;
};

struct CsvError {
  int line = 0;  // 0: the whole text
  std::string reason;
};

// The rows of the text, blank lines left out. No value, with the error set,
// for a text over kMaxCsvBytes, a line over kMaxCsvLineBytes, binary content
// (a NUL or another control character than tab, CR and LF), or a quoted
// field that is not closed.
std::optional<std::vector<CsvRow>> ParseCsv(std::string_view text, CsvError& error);

// One line of fields, each quoted only when it must be, ended by LF.
std::string CsvLine(const std::vector<std::string>& fields);

}  // namespace kenwood
