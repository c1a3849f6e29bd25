// Something a waiting program must wake up for, and the one interface every
// such source gives the clock's wait (Clock::WaitUntil): the terminal, the
// serial back ends (termios device, network port, in-memory link to a
// simulator), the network server with its clients, and the test doubles
// (scripted keys; the virtual clock, which watches no descriptors and only
// jumps to the next event).
//
// One wait, for each registered source in turn:
//   1. InputReady(): input already buffered and new since the source last
//      said so ends the wait at once, before anything sleeps;
//   2. WatchFds() and NextWakeMs(): the descriptors to watch, each for input
//      and/or room to write, and the time of the next event the source makes
//      by itself (a timer, a simulated answer, a pending Escape);
//   3. the sleep, until the earliest of the deadlines or a watched descriptor
//      is ready;
//   4. FdsReady() with the entries this source listed, what happened filled
//      in, when any of them is ready: true ends the wait (the program has
//      something to look at), false means the source has dealt with it
//      itself (a network client served, queued output sent) and the wait
//      goes on to the same deadline;
//   5. WokeAt() once the wait ends.
// A source with nothing to report costs no extra wake-up: InputReady()
// reports new input only once, events due by a wait that ended have woken
// the program and are not reported again (WokeAt), and a descriptor is
// watched only for what the source needs now.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace common {

constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

// One descriptor a wait watches: what the source wants to know of it, and,
// once the wait has looked, what happened.
struct WatchedFd {
  int fd = -1;
  bool read = false;   // wanted: input to read (its end, a hang-up, counts too)
  bool write = false;  // wanted: room to write (a connection made counts too)

  bool readable = false;
  bool writable = false;
  // The far end closed, an error, or no open descriptor: reported whether
  // or not it was asked for.
  bool hungUp = false;

  bool Ready() const { return readable || writable || hungUp; }
};

class WakeSource {
 public:
  virtual ~WakeSource() = default;

  // True when input is already buffered and has not been reported yet: the
  // wait ends without sleeping.
  virtual bool InputReady() { return false; }
  // Appends the descriptors to watch in this wait (none by default).
  virtual void WatchFds(std::vector<WatchedFd>& /*fds*/) {}
  // Monotonic time (ms) of the next event this source produces by itself.
  virtual std::int64_t NextWakeMs() const { return kNever; }
  // Some of this source's descriptors are ready: `fds` are the entries it
  // appended, in order, with what happened. Returns true when the program
  // must look (the wait ends), false when the source has dealt with it and
  // the wait goes on. Sources are neither added nor removed meanwhile.
  virtual bool FdsReady(std::span<const WatchedFd> /*fds*/) { return true; }
  // A wait ended at nowMs: events due by then have woken the program once
  // and must not end the next wait again, whether or not they were read.
  virtual void WokeAt(std::int64_t /*nowMs*/) {}
};

}  // namespace common
