// The protocol trace (--trace FILE): one line per event on the serial link
// and the network server, with the local time to the millisecond:
//
//   2027-01-02 10:03:12.345 serial send ai0;\r
//   2027-01-02 10:03:12.391 serial recv IF00014195000     000000000020000080;
//   2027-01-02 10:03:14.002 client 127.0.0.1:40112 command f\x0A
//
// Bytes are shown printably: CR as \r, every other byte outside the
// printable ASCII range (and the backslash) as \xNN. The file is appended
// to; once it would pass its limit it is renamed to FILE.1 (replacing an
// older one) and a new FILE is begun, so a trace never takes more than
// twice the limit.
//
// Tracing must not change the timing of the link: a line is stamped when
// it is noted but only kept in memory, and Flush() writes what was kept
// with one write(2) when the program is about to sleep (the serial port's
// and the server's part of every wait), at 64 KiB, after a failure and at
// the end. Nothing waits for the disk; a failing write is dropped, never
// fatal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace common {

class Trace {
 public:
  static constexpr std::uint64_t kCutOverBytes = 16u << 20;

  // Opens FILE for appending (created when absent; a symbolic link or
  // anything but a regular file is refused). nullptr and `error` set to
  // "FILE: reason" on failure.
  static std::unique_ptr<Trace> Open(const std::string& path, std::string& error,
                                     std::uint64_t cutOverBytes = kCutOverBytes);
  ~Trace();
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  // One line: the time, `who` ("serial", "client 127.0.0.1:40112"), `what`.
  void Note(std::string_view who, std::string_view what);
  // One line: the time, `who`, `what` and the bytes shown printably.
  void Bytes(std::string_view who, std::string_view what, std::string_view bytes);

  // Writes the lines noted since the last Flush.
  void Flush();

  static std::string Printable(std::string_view bytes);

 private:
  Trace(std::string path, int fd, std::uint64_t size, std::uint64_t cutOverBytes)
      : path_(std::move(path)), fd_(fd), size_(size), cutOverBytes_(cutOverBytes) {}
  void CutOver();

  std::string path_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::uint64_t cutOverBytes_;
  std::string pending_;  // noted, not yet written
};

}  // namespace common
