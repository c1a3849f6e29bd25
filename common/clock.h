// Time of day, a monotonic clock and the one waiting primitive every wait of
// the programs goes through.
#pragma once

#include <poll.h>

#include <ctime>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/wake.h"

namespace common {

class Clock {
 public:
  virtual ~Clock() = default;

  // Monotonic milliseconds.
  virtual std::int64_t NowMs() = 0;
  // Local time of day.
  virtual std::tm LocalTime() = 0;
  // Milliseconds into the current second of the time of day (0-999), so that
  // a wait can end just when the time text changes.
  virtual int WallMillis() = 0;

  // Waits until the monotonic time reaches deadlineMs, returning earlier when
  // a registered source has input or an event of its own falls due. Callers
  // loop: a return says only "look again".
  virtual void WaitUntil(std::int64_t deadlineMs) = 0;

  // "HH:MM:SS".
  std::string TimeText();
  // "MM-DD-YYYY".
  std::string DateText();
  // The seconds field (0-59) of the time of day.
  int Seconds();

  void AddWakeSource(WakeSource* source);
  void RemoveWakeSource(WakeSource* source);
  // Run just before the program goes to sleep (the terminal renders then).
  void SetBeforeWait(std::function<void()> hook) { beforeWait_ = std::move(hook); }

 protected:
  std::vector<WakeSource*> sources_;
  std::function<void()> beforeWait_;
};

// While it lives, makes the clock's waits watch one descriptor for input
// (and, while `writable` is set, for room to write): a connection being
// made, a helper's answer, the end of an external program. A negative fd
// watches nothing.
class ScopedFdWake : public WakeSource {
 public:
  ScopedFdWake(Clock& clock, int fd) : clock_(clock), fd_(fd) {
    if (fd_ >= 0) clock_.AddWakeSource(this);
  }
  ~ScopedFdWake() override {
    if (fd_ >= 0) clock_.RemoveWakeSource(this);
  }
  ScopedFdWake(const ScopedFdWake&) = delete;
  ScopedFdWake& operator=(const ScopedFdWake&) = delete;
  void WatchFds(std::vector<WatchedFd>& fds) override {
    fds.push_back({.fd = fd_, .read = true, .write = writable});
  }

  bool writable = false;  // also watch for room to write

 private:
  Clock& clock_;
  int fd_;
};

// The real clock: CLOCK_MONOTONIC, localtime_r, and poll(2) on the sources'
// descriptors.
class SystemClock : public Clock {
 public:
  std::int64_t NowMs() override;
  std::tm LocalTime() override;
  int WallMillis() override;
  void WaitUntil(std::int64_t deadlineMs) override;

 private:
  // Kept between waits, so that a wait allocates nothing.
  std::vector<WatchedFd> watched_;    // what every source listed, in order
  std::vector<pollfd> pollFds_;       // the same entries as poll(2) takes them
  std::vector<std::size_t> firstFd_;  // index of each source's first entry, and the end
};

}  // namespace common
