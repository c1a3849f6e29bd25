#include "common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace common {

namespace {

[[noreturn]] void Fail(const std::string& name, int err) {
  throw FileError(name + ": " + std::strerror(err));
}

std::string DirectoryOf(const std::string& name) {
  auto slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

void SetField(std::string& record, std::size_t offset, std::size_t width, std::string_view text) {
  if (record.size() < offset + width) record.resize(offset + width, ' ');
  std::size_t n = std::min(width, text.size());
  record.replace(offset, n, text.substr(0, n));
  std::fill(record.begin() + static_cast<std::ptrdiff_t>(offset + n),
            record.begin() + static_cast<std::ptrdiff_t>(offset + width), ' ');
}

std::string GetField(const std::string& record, std::size_t offset, std::size_t width) {
  std::string field = offset < record.size() ? record.substr(offset, width) : std::string();
  field.resize(width, ' ');
  return field;
}

// ---------------------------------------------------------------- RecordFile

RecordFile::~RecordFile() {
  if (file_) std::fclose(file_);
}

void RecordFile::Open(const std::string& name, std::size_t recordLength) {
  Close();
  if (recordLength == 0) throw FileError(name + ": record length 0");
  std::FILE* f = std::fopen(name.c_str(), "r+b");
  if (!f && errno == ENOENT) f = std::fopen(name.c_str(), "w+b");
  if (!f) Fail(name, errno);
  file_ = f;
  name_ = name;
  recordLength_ = recordLength;
}

void RecordFile::Close() {
  if (!file_) return;
  std::FILE* f = file_;
  file_ = nullptr;
  if (std::fclose(f) != 0) Fail(name_, errno);
}

std::size_t RecordFile::Length() const {
  if (!file_) throw FileError(name_ + ": file is not open");
  if (std::fflush(file_) != 0) Fail(name_, errno);
  struct stat st {};
  if (::fstat(fileno(file_), &st) != 0) Fail(name_, errno);
  return static_cast<std::size_t>(st.st_size);
}

std::size_t RecordFile::RecordCount() const {
  return (Length() + recordLength_ - 1) / recordLength_;
}

std::string RecordFile::Read(std::size_t n, bool* complete) {
  if (!file_) throw FileError(name_ + ": file is not open");
  if (n == 0) throw FileError(name_ + ": record 0 does not exist");
  std::string record(recordLength_, ' ');
  std::size_t got = 0;
  if (std::fseek(file_, static_cast<long>((n - 1) * recordLength_), SEEK_SET) != 0) Fail(name_, errno);
  got = std::fread(record.data(), 1, recordLength_, file_);
  if (got < recordLength_ && std::ferror(file_)) {
    std::clearerr(file_);
    Fail(name_, EIO);
  }
  std::clearerr(file_);
  std::fill(record.begin() + static_cast<std::ptrdiff_t>(got), record.end(), ' ');
  if (complete) *complete = got == recordLength_;
  return record;
}

void RecordFile::Write(std::size_t n, std::string_view record) {
  if (!file_) throw FileError(name_ + ": file is not open");
  if (n == 0) throw FileError(name_ + ": record 0 does not exist");
  const std::size_t start = (n - 1) * recordLength_;
  // Records skipped over by extending the file read as blanks, not NULs.
  std::size_t length = Length();
  if (length < start) {
    if (std::fseek(file_, static_cast<long>(length), SEEK_SET) != 0) Fail(name_, errno);
    std::string gap(start - length, ' ');
    if (std::fwrite(gap.data(), 1, gap.size(), file_) != gap.size()) Fail(name_, errno);
  }
  std::string data(record.substr(0, std::min(record.size(), recordLength_)));
  data.resize(recordLength_, ' ');
  if (std::fseek(file_, static_cast<long>(start), SEEK_SET) != 0) Fail(name_, errno);
  if (std::fwrite(data.data(), 1, data.size(), file_) != data.size()) Fail(name_, errno);
  if (std::fflush(file_) != 0) Fail(name_, errno);
}

void RecordFile::Sync() {
  if (!file_) return;
  if (std::fflush(file_) != 0) Fail(name_, errno);
  if (::fsync(fileno(file_)) != 0) Fail(name_, errno);
}

// ------------------------------------------------------------ TextFileReader

TextFileReader::~TextFileReader() { Close(); }

void TextFileReader::Open(const std::string& name) {
  Close();
  file_ = std::fopen(name.c_str(), "rb");
  if (!file_) Fail(name, errno);
}

void TextFileReader::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

bool TextFileReader::AtEnd() {
  if (!file_) return true;
  int c = std::getc(file_);
  if (c == EOF) return true;
  std::ungetc(c, file_);
  return false;
}

std::string TextFileReader::ReadLine() {
  std::string line;
  if (!file_) return line;
  for (int c = std::getc(file_); c != EOF && c != '\n'; c = std::getc(file_)) {
    line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// ------------------------------------------------------------ whole files

bool FileExists(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0;
}

std::size_t FileLength(const std::string& name) {
  struct stat st {};
  if (::stat(name.c_str(), &st) != 0) {
    if (errno == ENOENT) return 0;
    Fail(name, errno);
  }
  return static_cast<std::size_t>(st.st_size);
}

void DeleteFile(const std::string& name) {
  if (::unlink(name.c_str()) != 0 && errno != ENOENT) Fail(name, errno);
}

void WriteFileAtomically(const std::string& name, std::string_view contents) {
  std::string temp = name + ".XXXXXX";
  int fd = ::mkstemp(temp.data());
  if (fd < 0) Fail(name, errno);
  // mkstemp creates the file 0600; give it the mode a new file would get.
  mode_t mask = ::umask(0);
  ::umask(mask);
  mode_t mode = 0666 & ~mask;
  struct stat old {};
  if (::stat(name.c_str(), &old) == 0) mode = old.st_mode & 07777;
  int err = 0;
  if (::fchmod(fd, mode) != 0) err = errno;
  if (!err && !WriteAll(fd, contents)) err = errno;
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (!err && ::rename(temp.c_str(), name.c_str()) != 0) err = errno;
  if (err) {
    ::unlink(temp.c_str());
    Fail(name, err);
  }
  // Makes the rename itself durable.
  int dir = ::open(DirectoryOf(name).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

std::string ReadWholeFile(const std::string& name) {
  std::FILE* f = std::fopen(name.c_str(), "rb");
  if (!f) Fail(name, errno);
  std::string data;
  char buf[8192];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) data.append(buf, n);
  bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) Fail(name, EIO);
  return data;
}

}  // namespace common
