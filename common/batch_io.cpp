/*
 * Reads a whole input up to a size limit and writes a whole result, with "-" standing for the
 * standard streams. Standard output gets the bytes directly; a named file goes through a temporary
 * file, so its name shows only complete contents. Failures are thrown as FileError carrying errno
 * or one of that class's own codes.
 */
#include "common/batch_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/files.h"

namespace common {

namespace {

// Reads from fd until the limit plus one byte or the end.
std::string ReadFd(int fd, const std::string& name, std::size_t limit, bool& over) {
  // With a limit of 10000, two full reads give 16384 bytes, which are cut to 10000 with `over`
  // set. An input of exactly 10000 bytes ends with a read of 0, and `over` stays false.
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
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; the type check on the
  // descriptor then turns the FIFO away.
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
    // A pipe may take only part of the data, so the next write starts where this one stopped.
    done += static_cast<std::size_t>(n);
  }
}

void WriteNewFileAtomically(const std::string& name, std::string_view contents) {
  const std::size_t slash = name.rfind('/');
  // The directory is needed for the final sync: "out/a.txt" gives "out", "a.txt" gives "." and
  // "/a.txt" gives "/".
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  // ".tmp-" marks the file as the program's own, for RemoveStaleTemporaries.
  std::string temp = name + ".tmp-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) throw FileError(name, errno);
  // The mask can be read only by setting it, so it is put back at once. A mask of 022 turns the
  // temporary file's 0600 into 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  int err = ::fchmod(fd, 0666 & ~mask) != 0 ? errno : 0;
  for (std::size_t done = 0; !err && done < contents.size();) {
    const ssize_t n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno != EINTR) err = errno;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  // link() refuses a name that exists, where rename() would replace it. A
  // file system without hard links (FAT) gets the check and the rename.
  if (!err && ::link(temp.c_str(), name.c_str()) != 0) {
    err = errno;
    if (err == EPERM || err == EOPNOTSUPP) {
      struct stat st {};
      err = ::lstat(name.c_str(), &st) == 0 ? EEXIST : ::rename(temp.c_str(), name.c_str()) != 0 ? errno : 0;
    }
  }
  ::unlink(temp.c_str());
  // After a successful link the contents stay under `name`; the unlink took away only the second
  // name.
  if (err) throw FileError(name, err);
  const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

std::string InputName(const std::string& name) { return name == "-" ? "standard input" : name; }
std::string OutputName(const std::string& name) { return name == "-" ? "standard output" : name; }

}  // namespace common
