#include "common/testing/virtual_platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace common::testing {

namespace {
// A program that asks for the time this often without ever waiting spins.
constexpr std::uint64_t kSpinLimit = 50'000'000;
}  // namespace

VirtualClock::VirtualClock() : wallBase_(1797760800) {}  // 2026-12-20 10:00:00 UTC

std::int64_t VirtualClock::NowMs() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (++spin_ > kSpinLimit) {
    std::fprintf(stderr, "program asks for the time without ever waiting (spinning)\n");
    std::abort();
  }
  return now_;
}

std::tm VirtualClock::LocalTime() {
  const std::int64_t ms = NowMs() - secondsLagMs_;
  std::time_t t = wallBase_ + static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm;
}

int VirtualClock::WallMillis() { return static_cast<int>(NowMs() % 1000); }

std::int64_t VirtualClock::NextEvent() {
  std::int64_t next = kNever;
  for (WakeSource* s : sources_) {
    if (s->InputReady()) return now_;
    next = std::min(next, s->NextWakeMs());
  }
  return next;
}

void VirtualClock::WaitUntil(std::int64_t deadlineMs) {
  std::unique_lock<std::mutex> lock(mutex_);
  spin_ = 0;
  ++wakeups_;
  for (;;) {
    if (stop_) throw ProgramStopped{};
    std::int64_t target = std::min(deadlineMs, NextEvent());
    if (target <= limit_) {
      now_ = std::max(now_, target);
      for (WakeSource* s : sources_) s->WokeAt(now_);
      return;
    }
    now_ = std::max(now_, limit_);
    waiting_ = true;
    cv_.notify_all();
    cv_.wait(lock, [&] { return stop_ || limit_ > now_; });
    waiting_ = false;
  }
}

void VirtualClock::Grant(std::int64_t untilMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  limit_ = std::max(limit_, untilMs);
  cv_.notify_all();
}

void VirtualClock::WaitIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait(lock, [&] { return finished_ || (waiting_ && now_ >= limit_); });
}

void VirtualClock::MarkFinished() {
  std::lock_guard<std::mutex> lock(mutex_);
  finished_ = true;
  cv_.notify_all();
}

void VirtualClock::RequestStop() {
  std::lock_guard<std::mutex> lock(mutex_);
  stop_ = true;
  cv_.notify_all();
}

std::string ScriptedKeys::ReadKey() {
  auto it = keys_.begin();
  if (it == keys_.end() || it->first > clock_.NowMs()) return "";
  std::string key = it->second.key;
  keys_.erase(it);
  return key;
}

std::int64_t ScriptedKeys::NextWakeMs() const {
  for (const auto& [at, pending] : keys_) {
    if (!pending.announced) return at;
  }
  return kNever;
}

void ScriptedKeys::WokeAt(std::int64_t nowMs) {
  for (auto& [at, pending] : keys_) {
    if (at > nowMs) break;
    pending.announced = true;
  }
}

bool ScriptedKeys::InputReady() { return false; }

void ScriptedKeys::TypeAt(std::int64_t atMs, const std::string& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == '\0' && i + 1 < keys.size()) {
      KeyAt(atMs, keys.substr(i, 2));
      ++i;
    } else {
      KeyAt(atMs, keys.substr(i, 1));
    }
  }
}

void ScriptedKeys::KeyAt(std::int64_t atMs, const std::string& keyText) {
  keys_.emplace(atMs, Pending{keyText});  // equal times keep their order
}

VirtualPlatform::VirtualPlatform() {
  clock.AddWakeSource(&keys);
  clock.AddWakeSource(&serial);
}

ProgramRunner::ProgramRunner(VirtualPlatform& vp, std::function<int()> body) : vp_(vp) {
  thread_ = std::thread([this, body = std::move(body)] {
    try {
      exitCode_ = body();
    } catch (const ProgramStopped&) {
    } catch (...) {
      error_ = std::current_exception();
    }
    finished_ = true;
    vp_.clock.MarkFinished();
  });
  vp_.clock.WaitIdle();
  Check();
}

ProgramRunner::~ProgramRunner() {
  vp_.clock.RequestStop();
  if (thread_.joinable()) thread_.join();
}

void ProgramRunner::Check() {
  if (error_) {
    auto e = error_;
    error_ = nullptr;
    std::rethrow_exception(e);
  }
}

void ProgramRunner::RunFor(std::int64_t ms) {
  if (finished_) return;
  vp_.clock.Grant(vp_.clock.Granted() + ms);
  vp_.clock.WaitIdle();
  Check();
}

bool ProgramRunner::RunUntil(const std::function<bool()>& cond, std::int64_t maxMs,
                             std::int64_t stepMs) {
  for (std::int64_t t = 0; t < maxMs && !cond() && !finished_; t += stepMs) RunFor(stepMs);
  return cond();
}

}  // namespace common::testing
