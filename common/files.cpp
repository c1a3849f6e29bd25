#include "common/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace common {

namespace {

std::string Reason(int code) {
  if (code == FileError::kLink) return "is a symbolic link, which is not followed";
  if (code == FileError::kNotRegular) return "is not a regular file";
  return std::strerror(code);
}

[[noreturn]] void Fail(const std::string& name, int err) { throw FileError(name, err); }

// The kind of an existing file as a FileError code: 0 for a regular file.
int KindError(mode_t mode) {
  if (S_ISREG(mode)) return 0;
  if (S_ISLNK(mode)) return FileError::kLink;
  if (S_ISDIR(mode)) return EISDIR;
  return FileError::kNotRegular;
}

// Opens a regular file without following a symbolic link and without
// blocking on a FIFO; with `create`, an absent file is created empty.
// Returns the descriptor, in blocking mode.
int OpenRegular(const std::string& name, int accessFlags, bool create) {
  const int flags = accessFlags | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = ::open(name.c_str(), flags);
  if (fd < 0 && errno == ENOENT && create) {
    // O_EXCL never follows a link; a dangling one gives EEXIST, and the
    // plain open again then names it as the link it is.
    fd = ::open(name.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST) fd = ::open(name.c_str(), flags);
  }
  if (fd < 0) {
    const int err = errno;
    struct stat st {};
    if (err == ELOOP && ::lstat(name.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) Fail(name, FileError::kLink);
    Fail(name, err);
  }
  struct stat st {};
  int err = ::fstat(fd, &st) != 0 ? errno : KindError(st.st_mode);
  if (err == 0) {
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) err = errno;
  }
  if (err != 0) {
    ::close(fd);
    Fail(name, err);
  }
  return fd;
}

// OpenRegular, as a stream opened with fdopen's `mode`.
std::FILE* OpenRegularStream(const std::string& name, int accessFlags, bool create, const char* mode) {
  const int fd = OpenRegular(name, accessFlags, create);
  std::FILE* f = ::fdopen(fd, mode);
  if (!f) {
    const int err = errno;
    ::close(fd);
    Fail(name, err);
  }
  return f;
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

FileError::FileError(const std::string& name, int code)
    : std::runtime_error(name + ": " + Reason(code)), name_(name), code_(code) {}

FileError::FileError(const std::string& name, const std::string& reason)
    : std::runtime_error(name + ": " + reason), name_(name) {}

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

RecordFile::~RecordFile() { Abandon(); }

void RecordFile::Abandon() noexcept {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  written_ = false;
}

void RecordFile::Open(const std::string& name, std::size_t recordLength, Access access) {
  Close();
  if (recordLength == 0) throw FileError(name, "record length 0");
  file_ = OpenRegularStream(name, access == Access::kRead ? O_RDONLY : O_RDWR,
                            access == Access::kReadWriteCreate, access == Access::kRead ? "rb" : "r+b");
  name_ = name;
  recordLength_ = recordLength;
  written_ = false;
}

void RecordFile::Close() {
  if (!file_) return;
  std::FILE* f = file_;
  file_ = nullptr;
  int err = 0;
  if (written_ && (std::fflush(f) != 0 || ::fsync(fileno(f)) != 0)) err = errno;
  written_ = false;
  if (std::fclose(f) != 0 && err == 0) err = errno;
  if (err != 0) Fail(name_, err);
}

std::size_t RecordFile::Length() const {
  if (!file_) throw FileError(name_, "file is not open");
  if (std::fflush(file_) != 0) Fail(name_, errno);
  struct stat st {};
  if (::fstat(fileno(file_), &st) != 0) Fail(name_, errno);
  return static_cast<std::size_t>(st.st_size);
}

std::size_t RecordFile::RecordCount() const {
  return (Length() + recordLength_ - 1) / recordLength_;
}

std::string RecordFile::Read(std::size_t n, bool* complete) {
  if (!file_) throw FileError(name_, "file is not open");
  if (n == 0) throw FileError(name_, "record 0 does not exist");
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
  if (!file_) throw FileError(name_, "file is not open");
  if (n == 0) throw FileError(name_, "record 0 does not exist");
  written_ = true;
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
  written_ = false;
}

// ------------------------------------------------------------ TextFileReader

TextFileReader::~TextFileReader() { Close(); }

void TextFileReader::Open(const std::string& name) {
  Close();
  file_ = OpenRegularStream(name, O_RDONLY, false, "rb");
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
  return ::lstat(name.c_str(), &st) == 0;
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
  // The rename would replace a link or a FIFO the user made: refuse those.
  struct stat old {};
  const bool exists = ::lstat(name.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) Fail(name, errno);
  if (exists && KindError(old.st_mode) != 0) Fail(name, KindError(old.st_mode));
  // ".tmp-" marks the file as the program's own, for RemoveStaleTemporaries.
  std::string temp = name + ".tmp-XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) Fail(name, errno);
  // mkstemp creates the file 0600; give it the mode of the file it
  // replaces, or the one a new file would get.
  mode_t mask = ::umask(0);
  ::umask(mask);
  const mode_t mode = exists ? old.st_mode & 07777 : 0666 & ~mask;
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

std::vector<std::string> RemoveStaleTemporaries(const std::string& directory,
                                                const std::function<bool(std::string_view name)>& ours) {
  // ".tmp-" and the six letters or digits mkostemp puts in place of
  // "XXXXXX": a name of the operator's such as "DEFAULT.MRY.backup" is not
  // one of them.
  constexpr std::string_view kMarker = ".tmp-";
  constexpr std::size_t kSuffix = 6;
  auto isTemporary = [&](std::string_view name) {
    if (name.size() < kSuffix + kMarker.size() + 1) return false;
    const std::string_view suffix = name.substr(name.size() - kSuffix);
    if (!std::all_of(suffix.begin(), suffix.end(), [](unsigned char c) { return std::isalnum(c); })) {
      return false;
    }
    const std::string_view rest = name.substr(0, name.size() - kSuffix);
    if (!rest.ends_with(kMarker)) return false;
    return ours(rest.substr(0, rest.size() - kMarker.size()));
  };
  std::vector<std::string> removed;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return removed;
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(dir)) {
    if (isTemporary(entry->d_name)) found.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& name : found) {
    const std::string path = directory + "/" + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (::unlink(path.c_str()) == 0) removed.push_back(name);
  }
  return removed;
}

std::string ReadWholeFile(const std::string& name) {
  std::FILE* f = OpenRegularStream(name, O_RDONLY, false, "rb");
  std::string data;
  char buf[8192];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) data.append(buf, n);
  bool bad = std::ferror(f) != 0;
  std::fclose(f);
  if (bad) Fail(name, EIO);
  return data;
}

// ------------------------------------------------------------ FileLock

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool FileLock::TryLock(const std::string& name) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  const int fd = OpenRegular(name, O_RDONLY, true);
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    ::close(fd);
    if (err == EWOULDBLOCK) return false;
    Fail(name, err);
  }
  fd_ = fd;
  return true;
}

}  // namespace common
