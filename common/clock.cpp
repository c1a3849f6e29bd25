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
  bool rendered = false;
  // Loops only when a source dealt with its descriptors itself (a network
  // client served, queued output sent): the wait then goes on to the same
  // deadline.
  for (;;) {
    std::int64_t target = deadlineMs;
    watched_.clear();
    firstFd_.clear();
    for (WakeSource* s : sources_) {
      if (s->InputReady()) return;
      target = std::min(target, s->NextWakeMs());
      firstFd_.push_back(watched_.size());
      s->WatchFds(watched_);
    }
    firstFd_.push_back(watched_.size());
    pollFds_.clear();
    for (const WatchedFd& w : watched_) {
      pollFds_.push_back(pollfd{w.fd, static_cast<short>((w.read ? POLLIN : 0) | (w.write ? POLLOUT : 0)), 0});
    }
    if (!rendered && beforeWait_) beforeWait_();
    rendered = true;
    std::int64_t now = NowMs();
    if (target <= now) {
      for (WakeSource* s : sources_) s->WokeAt(now);
      return;
    }
    std::int64_t wait = std::min<std::int64_t>(target - now, 60'000);
    // EINTR (a signal) or the time-out simply ends the wait.
    int rc = poll(pollFds_.data(), pollFds_.size(), static_cast<int>(wait));
    bool wake = rc <= 0;
    if (rc > 0) {
      for (std::size_t i = 0; i < watched_.size(); ++i) {
        const short revents = pollFds_[i].revents;
        watched_[i].readable = (revents & POLLIN) != 0;
        watched_[i].writable = (revents & POLLOUT) != 0;
        watched_[i].hungUp = (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
      }
      for (std::size_t i = 0; i < sources_.size(); ++i) {
        std::span<const WatchedFd> mine(watched_.data() + firstFd_[i], firstFd_[i + 1] - firstFd_[i]);
        bool ready = false;
        for (const WatchedFd& w : mine) ready = ready || w.Ready();
        if (ready && sources_[i]->FdsReady(mine)) wake = true;
      }
    }
    if (wake) {
      now = NowMs();
      for (WakeSource* s : sources_) s->WokeAt(now);
      return;
    }
  }
}

}  // namespace common
