// Record files with fixed-length records, CR LF text files, and file
// replacement through a temporary file. Names are relative to the current
// directory. Failures throw FileError with the platform's message.
#pragma once

#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace common {

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Stores text into a fixed-width field: left-justified, blank-padded, cut.
void SetField(std::string& record, std::size_t offset, std::size_t width, std::string_view text);
std::string GetField(const std::string& record, std::size_t offset, std::size_t width);

class RecordFile {
 public:
  RecordFile() = default;
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens for reading and writing, creating the file when absent.
  void Open(const std::string& name, std::size_t recordLength);
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  // Length in bytes (0 for a new file).
  std::size_t Length() const;
  std::size_t RecordCount() const;
  // Record n (from 1). A record beyond the end, or the cut last one, reads
  // blank-padded; `complete` (optional) tells whether it was all there.
  std::string Read(std::size_t n, bool* complete = nullptr);
  // Writes record n (padded or cut to the record length); extends the file.
  void Write(std::size_t n, std::string_view record);
  // Makes what was written durable.
  void Sync();

 private:
  std::FILE* file_ = nullptr;
  std::string name_;
  std::size_t recordLength_ = 0;
};

// Reads a text file line by line; lines end with CR LF or LF.
class TextFileReader {
 public:
  void Open(const std::string& name);
  void Close();
  bool AtEnd();
  std::string ReadLine();
  ~TextFileReader();

 private:
  std::FILE* file_ = nullptr;
};

bool FileExists(const std::string& name);
std::size_t FileLength(const std::string& name);
// Removes the file; no error when it does not exist.
void DeleteFile(const std::string& name);
// Replaces the whole file: writes a temporary file in the same directory,
// syncs it and renames it over the name, so that a crash or a full disk
// never leaves a half-written file.
void WriteFileAtomically(const std::string& name, std::string_view contents);
std::string ReadWholeFile(const std::string& name);

}  // namespace common
