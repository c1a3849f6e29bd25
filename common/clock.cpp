#include "common/clock.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace common {

std::string Clock::TimeText() {
  std::tm tm = LocalTime();
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

std::string Clock::DateText() {
  std::tm tm = LocalTime();
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", tm.tm_mon + 1, tm.tm_mday,
                (tm.tm_year + 1900) % 10000);
  return buf;
}

int Clock::Seconds() { return LocalTime().tm_sec; }

void Clock::AddWakeSource(WakeSource* source) {
  if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) {
    sources_.push_back(source);
  }
}

void Clock::RemoveWakeSource(WakeSource* source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

std::int64_t SystemClock::NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::tm SystemClock::LocalTime() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

int SystemClock::WallMillis() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int>(ts.tv_nsec / 1000000);
}

void SystemClock::WaitUntil(std::int64_t deadlineMs) {
  std::int64_t target = deadlineMs;
  pollfd fds[8];
  nfds_t n = 0;
  for (WakeSource* s : sources_) {
    if (s->InputReady()) return;
    target = std::min(target, s->NextWakeMs());
    int fd = s->WakeFd();
    if (fd >= 0 && n < 8) {
      fds[n++] = pollfd{fd, static_cast<short>(POLLIN | (s->WantsWritable() ? POLLOUT : 0)), 0};
    }
  }
  if (beforeWait_) beforeWait_();
  std::int64_t now = NowMs();
  if (target <= now) {
    for (WakeSource* s : sources_) s->WokeAt(now);
    return;
  }
  std::int64_t wait = std::min<std::int64_t>(target - now, 60'000);
  // Rounds up so that a wait never ends just before its deadline.
  int rc = poll(fds, n, static_cast<int>(wait));
  (void)rc;  // EINTR (a signal) simply ends the wait early
  if (rc > 0) {
    for (WakeSource* s : sources_) {
      int fd = s->WakeFd();
      for (nfds_t i = 0; i < n; ++i) {
        if (fds[i].fd == fd && fds[i].revents != 0) s->FdReadable();
      }
    }
  }
  now = NowMs();
  for (WakeSource* s : sources_) s->WokeAt(now);
}

}  // namespace common
