// Record files with fixed-length records, CR LF text files, file
// replacement through a temporary file, and an advisory lock. Names are
// relative to the current directory. Only regular files are used, and never
// through a symbolic link. Failures throw FileError, which names the file and
// says why.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace common {

class FileError : public std::runtime_error {
 public:
  // The name is a symbolic link (never followed).
  static constexpr int kLink = -1;
  // The name is not a regular file (a directory, a FIFO, a device).
  static constexpr int kNotRegular = -2;

  // `code` is an errno value or one of the constants above; what() is
  // "name: reason".
  FileError(const std::string& name, int code);
  FileError(const std::string& name, const std::string& reason);
  const std::string& name() const { return name_; }
  int code() const { return code_; }

 private:
  std::string name_;
  int code_ = 0;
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

  enum class Access {
    kRead,            // reading only; the file must exist
    kReadWrite,       // the file must exist
    kReadWriteCreate  // created (empty) when absent
  };
  // Opens a regular file; a symbolic link, a directory or any other kind of
  // file is refused (without blocking on a FIFO).
  void Open(const std::string& name, std::size_t recordLength,
            Access access = Access::kReadWriteCreate);
  // Closes; what was written is made durable (fsync) first.
  void Close();
  // Closes after a failure: nothing is synced, nothing thrown.
  void Abandon() noexcept;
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
  bool written_ = false;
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

// The name exists (a symbolic link counts, whatever it points to).
bool FileExists(const std::string& name);
std::size_t FileLength(const std::string& name);
// Removes the file; no error when it does not exist.
void DeleteFile(const std::string& name);
// Replaces the whole file: writes a temporary file in the same directory,
// syncs it and renames it over the name, so that a crash or a full disk
// never leaves a half-written file. A name that is a symbolic link or not a
// regular file is refused and left as it is.
void WriteFileAtomically(const std::string& name, std::string_view contents);
std::string ReadWholeFile(const std::string& name);
// Removes the temporary files WriteFileAtomically leaves behind when the
// program is killed in a save: regular files in `directory` named
// "NAME.tmp-XXXXXX" (six letters or digits) where ours(NAME) holds. Only for a
// directory no other save can be running in (its lock held). Returns the
// names removed; a file that cannot be removed is left.
std::vector<std::string> RemoveStaleTemporaries(const std::string& directory,
                                                const std::function<bool(std::string_view name)>& ours);

// An exclusive advisory lock (flock) on a regular file, held until the lock
// is destroyed. The descriptor is not inherited by programs started later.
class FileLock {
 public:
  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Opens the file (creating it empty when absent, never through a link)
  // and locks it. False when another open of the file holds the lock;
  // FileError when the file cannot be used.
  bool TryLock(const std::string& name);

 private:
  int fd_ = -1;
};

}  // namespace common
