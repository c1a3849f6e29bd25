#include "common/config_file.h"

#include <fcntl.h>
#include <ini.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace common {

namespace {

std::string RealPath(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return "";
  std::string result = resolved;
  std::free(resolved);
  return result;
}

// Refuses what the programs' other files refuse too: a link that leads out
// of the home directory, anything but a regular file, a file another user
// can change (its log-command would run as this user). "" when it may be
// read.
std::string RefusalOf(const std::string& path, int fd) {
  struct stat link{};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    const char* home = std::getenv("HOME");
    const std::string homeDir = home != nullptr && *home == '/' ? RealPath(home) : "";
    const std::string target = RealPath(path);
    if (homeDir.empty() || homeDir == "/" || !target.starts_with(homeDir + "/")) {
      return "is a symbolic link to a file outside the home directory, which is not followed";
    }
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0) return std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  if (st.st_uid != ::getuid() && st.st_uid != 0) return "belongs to another user";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return "can be changed by other users (chmod go-w " + path + ")";
  }
  return "";
}

struct Reading {
  std::FILE* file = nullptr;
  int line = 0;            // the line the parser is at
  int longLine = 0;        // the first line longer than the parser takes
  int maxLine = 0;         // the longest line it takes, without the line end
  bool skippingRest = false;
  const std::string* section = nullptr;
  const std::vector<std::string>* sections = nullptr;
  std::vector<ConfigEntry> entries;
  std::map<int, std::string> errors;  // by line
};

// The parser's line reader: counts the lines, notes one that is too long
// (the parser would take its rest as a line of its own), and drops leading
// blanks so that no line continues the one before it.
char* ReadLine(char* buffer, int size, void* stream) {
  auto& r = *static_cast<Reading*>(stream);
  for (;;) {
    if (std::fgets(buffer, size, r.file) == nullptr) return nullptr;
    const std::size_t length = std::strlen(buffer);
    const bool whole = (length > 0 && buffer[length - 1] == '\n') || std::feof(r.file);
    if (r.skippingRest) {
      r.skippingRest = !whole;
      continue;  // the rest of a long line, already counted
    }
    ++r.line;
    r.maxLine = size - 2;
    if (!whole) {
      if (r.longLine == 0) r.longLine = r.line;
      r.skippingRest = true;
      buffer[0] = '\0';
      return buffer;
    }
    std::size_t start = 0;
    while (buffer[start] == ' ' || buffer[start] == '\t') ++start;
    if (start > 0) std::memmove(buffer, buffer + start, length - start + 1);
    // A section with no keys never reaches the handler: names are checked here.
    if (buffer[0] == '[') {
      const char* close = std::strchr(buffer, ']');
      const std::string name = close ? std::string(buffer + 1, static_cast<std::size_t>(close - buffer - 1)) : "";
      if (close && std::find(r.sections->begin(), r.sections->end(), name) == r.sections->end()) {
        r.errors.emplace(r.line, "unknown section [" + name + "]");
      }
    }
    return buffer;
  }
}

int TakeEntry(void* user, const char* section, const char* name, const char* value) {
  auto& r = *static_cast<Reading*>(user);
  if (*section == '\0') {
    r.errors.emplace(r.line, "key '" + std::string(name) + "' before the first [section]");
    return 0;
  }
  if (section == *r.section) r.entries.push_back({name, value, r.line});
  return 1;
}

}  // namespace

std::string DefaultConfigPath() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && *xdg == '/') return std::string(xdg) + "/kenwood-cat/config";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home == '/') return std::string(home) + "/.config/kenwood-cat/config";
  return "";
}

std::optional<bool> ParseConfigBool(const std::string& value) {
  std::string v = value;
  std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
  if (v == "yes" || v == "true" || v == "on" || v == "1") return true;
  if (v == "no" || v == "false" || v == "off" || v == "0") return false;
  return std::nullopt;
}

ConfigSection ReadConfigSection(const std::string& path, const std::string& section,
                                const std::vector<std::string>& sections, bool mayBeMissing) {
  ConfigSection result;
  // Non-blocking, so that a FIFO put in its place cannot stop the start.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT && mayBeMissing) return result;
    result.error = path + ": " + std::strerror(errno);
    return result;
  }
  if (const std::string refusal = RefusalOf(path, fd); !refusal.empty()) {
    ::close(fd);
    result.error = path + ": " + refusal;
    return result;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = ::fdopen(fd, "r");
  if (file == nullptr) {
    result.error = path + ": " + std::strerror(errno);
    ::close(fd);
    return result;
  }
  Reading reading;
  reading.file = file;
  reading.section = &section;
  reading.sections = &sections;
  const int failedLine = ::ini_parse_stream(ReadLine, &reading, TakeEntry, &reading);
  const bool readError = std::ferror(file) != 0;
  const int readErrno = errno;
  std::fclose(file);
  if (readError) {
    result.error = path + ": " + std::strerror(readErrno);
    return result;
  }
  if (reading.longLine > 0) {
    reading.errors.emplace(reading.longLine,
                           "line too long (at most " + std::to_string(reading.maxLine) + " characters)");
  }
  if (failedLine < 0) {
    result.error = path + ": cannot be read";
    return result;
  }
  if (failedLine > 0 && !reading.errors.contains(failedLine)) {
    reading.errors.emplace(failedLine, "expected [section], key = value or a comment");
  }
  if (!reading.errors.empty()) {
    const auto& [line, message] = *reading.errors.begin();
    result.error = path + ":" + std::to_string(line) + ": " + message;
    return result;
  }
  result.entries = std::move(reading.entries);
  return result;
}

}  // namespace common
