#include "common/trace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace common {

namespace {

// Kept lines are written at the latest at this size.
constexpr std::size_t kFlushBytes = 64 * 1024;

// Opens for appending without following a link or blocking on a FIFO; -1
// with `error` set otherwise.
int OpenForAppending(const std::string& path, std::uint64_t& size, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC |
                                          O_NOCTTY, 0644);
  if (fd < 0) {
    error = path + ": " + (errno == ELOOP ? "is a symbolic link, which is not followed" : std::strerror(errno));
    return -1;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = path + ": is not a regular file";
    ::close(fd);
    return -1;
  }
  size = static_cast<std::uint64_t>(st.st_size);
  return fd;
}

}  // namespace

std::unique_ptr<Trace> Trace::Open(const std::string& path, std::string& error,
                                   std::uint64_t cutOverBytes) {
  std::uint64_t size = 0;
  const int fd = OpenForAppending(path, size, error);
  if (fd < 0) return nullptr;
  return std::unique_ptr<Trace>(new Trace(path, fd, size, cutOverBytes));
}

Trace::~Trace() {
  Flush();
  if (fd_ >= 0) ::close(fd_);
}

std::string Trace::Printable(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const unsigned char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c >= 0x7F || c == '\\') {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

void Trace::Note(std::string_view who, std::string_view what) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  ::localtime_r(&now.tv_sec, &local);
  char stamp[96];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03ld ", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                now.tv_nsec / 1000000);
  pending_.append(stamp).append(who).append(" ").append(what).append("\n");
  if (pending_.size() >= kFlushBytes) Flush();
}

void Trace::Bytes(std::string_view who, std::string_view what, std::string_view bytes) {
  Note(who, std::string(what) + " " + Printable(bytes));
}

void Trace::Flush() {
  if (pending_.empty()) return;
  if (size_ > 0 && size_ + pending_.size() > cutOverBytes_) CutOver();
  if (fd_ >= 0) {
    const ssize_t n = ::write(fd_, pending_.data(), pending_.size());
    if (n > 0) size_ += static_cast<std::uint64_t>(n);
  }
  pending_.clear();
}

void Trace::CutOver() {
  ::rename(path_.c_str(), (path_ + ".1").c_str());
  ::close(fd_);
  std::string error;
  fd_ = OpenForAppending(path_, size_, error);
  // The rename failed: begin anew in the same file.
  if (fd_ >= 0 && size_ > 0 && ::ftruncate(fd_, 0) == 0) size_ = 0;
}

}  // namespace common
