#include "kenwood/csv_table.h"

namespace kenwood {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBinary(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F; }

// LF, and a CR not followed by LF (the line end of older Macintosh
// spreadsheets); the CR of a CR LF is not one.
bool EndsLine(std::string_view text, std::size_t i) {
  return text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'));
}

// Checks the limits on the whole text before any field is built, so that a
// large or binary file costs one pass and no memory.
bool CheckText(std::string_view text, CsvError& error) {
  if (text.size() > kMaxCsvBytes) {
    error = {0, "the file is larger than 1 MiB"};
    return false;
  }
  int line = 1;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (IsBinary(c)) {
      error = {line, "binary content (byte " + std::to_string(c) + ")"};
      return false;
    }
    if (EndsLine(text, i)) {
      ++line;
      lineStart = i + 1;
    } else if (c != '\r' && i - lineStart >= kMaxCsvLineBytes) {  // the CR of a CR LF is no content
      error = {line, "the line is longer than 4 KiB"};
      return false;
    }
  }
  return true;
}

bool BlankRow(const CsvRow& row) {
  for (const std::string& field : row.fields)
    if (!field.empty()) return false;
  return true;
}

}  // namespace

std::optional<std::vector<CsvRow>> ParseCsv(std::string_view text, CsvError& error) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  if (!CheckText(text, error)) return std::nullopt;

  std::vector<CsvRow> rows;
  CsvRow row{1, {}};
  std::string field;
  bool quoted = false;      // inside a quoted field
  bool wasQuoted = false;   // the field began with a quote
  int line = 1;
  auto endField = [&] {
    row.fields.push_back(std::move(field));
    field.clear();
    wasQuoted = false;
  };
  auto endRow = [&] {
    endField();
    if (!BlankRow(row)) rows.push_back(std::move(row));
    row = CsvRow{line, {}};
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        if (EndsLine(text, i)) ++line;
        field += c;
      }
      continue;
    }
    if (c == '"' && field.empty() && !wasQuoted) {
      quoted = wasQuoted = true;
    } else if (c == ',') {
      endField();
    } else if (EndsLine(text, i)) {
      ++line;
      endRow();
    } else if (c == '\r') {
      // the CR of a CR LF line end
    } else {
      field += c;
    }
  }
  if (quoted) {
    error = {row.line, "a quoted field is not closed"};
    return std::nullopt;
  }
  if (!field.empty() || !row.fields.empty() || wasQuoted) endRow();
  return rows;
}

std::string CsvLine(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    const std::string& f = fields[i];
    if (f.find_first_of(",\"\r\n") == std::string::npos && (f.empty() || (f.front() != ' ' && f.back() != ' '))) {
      out += f;
      continue;
    }
    out += '"';
    for (char c : f) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  out += '\n';
  return out;
}

}  // namespace kenwood
