// The files of the batch modes (no full screen): a text read whole with a
// bound on its size, and a result written whole. The name "-" is standard
// input or output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace common {

// What the name (or standard input) holds, at most `limit` bytes; `over`
// tells whether more were there (and then not read). Throws FileError.
std::string ReadBoundedInput(const std::string& name, std::size_t limit, bool& over);

// Writes the contents to standard output, or replaces the file atomically
// (WriteFileAtomically). Throws FileError.
void WriteWholeOutput(const std::string& name, std::string_view contents);

// Writes a file that must not exist yet, as WriteFileAtomically does but
// never over a file that appeared meanwhile: FileError with EEXIST then.
void WriteNewFileAtomically(const std::string& name, std::string_view contents);

// The name as messages show it: "standard input"/"standard output" for "-".
std::string InputName(const std::string& name);
std::string OutputName(const std::string& name);

}  // namespace common
