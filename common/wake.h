// Something a waiting program must wake up for: input on a file descriptor
// (real devices) or an event at a known time (simulated links, scripted keys,
// a pending Escape of the key decoder). A source with several descriptors
// (a network server and its clients) lists them all and may deal with what
// they report itself, without ending the program's wait.
#pragma once

#include <poll.h>

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace common {

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

class WakeSource {
 public:
  virtual ~WakeSource() = default;
  // File descriptor to watch for readable input, or -1.
  virtual int WakeFd() const { return -1; }
  // Whether the wait also watches WakeFd() for room to write (output that is
  // still queued, a connection being made).
  virtual bool WantsWritable() const { return false; }
  // Monotonic time (ms) of the next event this source produces by itself.
  virtual std::int64_t NextWakeMs() const { return kNever; }
  // True when input is already buffered and can be read without waiting.
  virtual bool InputReady() { return false; }
  // A wait ended at nowMs: events due by then have woken the program once
  // and must not end the next wait again, whether or not they were read.
  virtual void WokeAt(std::int64_t /*nowMs*/) {}
  // The wait saw WakeFd() readable (or hung up, or writable when asked).
  virtual void FdReadable() {}

  // The descriptors to watch, with the events of each: by default WakeFd()
  // for readable input (and for room to write when WantsWritable()).
  virtual void AddPollFds(std::vector<pollfd>& fds) {
    if (int fd = WakeFd(); fd >= 0) {
      fds.push_back(pollfd{fd, static_cast<short>(POLLIN | (WantsWritable() ? POLLOUT : 0)), 0});
    }
  }
  // The wait saw some of them ready: `fds` are the entries this source added,
  // with revents filled in. Returns true when the program must look (the wait
  // ends), false when the source has dealt with it and the wait goes on. By
  // default: FdReadable(), and the wait ends.
  virtual bool PollFdsReady(std::span<const pollfd> /*fds*/) {
    FdReadable();
    return true;
  }
};

}  // namespace common
