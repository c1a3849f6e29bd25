#include "common/batch_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/files.h"

namespace common {

namespace {

// Reads from fd until the limit plus one byte or the end.
std::string ReadFd(int fd, const std::string& name, std::size_t limit, bool& over) {
  std::string data;
  char buf[8192];
  over = false;
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(name, errno);
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
    if (data.size() > limit) {
      data.resize(limit);
      over = true;
      break;
    }
  }
  return data;
}

}  // namespace

std::string ReadBoundedInput(const std::string& name, std::size_t limit, bool& over) {
  if (name == "-") return ReadFd(STDIN_FILENO, InputName(name), limit, over);
  const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw FileError(name, errno == ELOOP ? FileError::kLink : errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int err = errno;
    ::close(fd);
    throw FileError(name, S_ISREG(st.st_mode) ? err : FileError::kNotRegular);
  }
  try {
    std::string data = ReadFd(fd, name, limit, over);
    ::close(fd);
    return data;
  } catch (...) {
    ::close(fd);
    throw;
  }
}

void WriteWholeOutput(const std::string& name, std::string_view contents) {
  if (name != "-") {
    WriteFileAtomically(name, contents);
    return;
  }
  std::size_t done = 0;
  while (done < contents.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, contents.data() + done, contents.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(OutputName(name), errno);
    }
    done += static_cast<std::size_t>(n);
  }
}

std::string InputName(const std::string& name) { return name == "-" ? "standard input" : name; }
std::string OutputName(const std::string& name) { return name == "-" ? "standard output" : name; }

}  // namespace common
