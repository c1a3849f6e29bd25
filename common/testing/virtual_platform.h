// Test doubles for every service and a runner that drives a whole program on
// them. The program runs on its own thread; virtual time advances only while
// the program waits, and only as far as the test lets it (RunFor), so a
// 3-second guard or a 5-second key wait costs no real time.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "common/clock.h"
#include "common/keyboard.h"
#include "common/memory_serial.h"
#include "common/platform.h"
#include "common/screen.h"
#include "common/shell.h"

namespace common::testing {

// Unwinds the program thread when the runner is destroyed first.
struct ProgramStopped {};

class VirtualClock : public Clock {
 public:
  VirtualClock();
  std::int64_t NowMs() override;
  std::tm LocalTime() override;  // wall time = base + NowMs, in UTC
  int WallMillis() override;
  void WaitUntil(std::int64_t deadlineMs) override;

  // Wall-clock time at NowMs() == 0 (seconds since the epoch, UTC).
  void SetWallBase(std::time_t base) { wallBase_ = base; }
  // LocalTime() then trails WallMillis() by ms, as time(2) trails the precise
  // wall clock just after a second boundary. Set before the program runs.
  void SetSecondsLagMs(int ms) { secondsLagMs_ = ms; }

  // Runner side.
  void Grant(std::int64_t untilMs);   // lets the program run until this time
  void WaitIdle();                     // until the program waits beyond the grant or ends
  void MarkFinished();
  void RequestStop();
  std::int64_t Granted() const { return limit_; }
  // Number of WaitUntil calls so far (a measure of how often the program wakes).
  std::uint64_t Wakeups() const { return wakeups_; }

 private:
  std::int64_t NextEvent();
  std::mutex mutex_;
  std::condition_variable cv_;
  std::int64_t now_ = 0;
  std::int64_t limit_ = 0;
  bool waiting_ = false;
  bool finished_ = false;
  bool stop_ = false;
  std::uint64_t spin_ = 0;
  std::uint64_t wakeups_ = 0;
  std::time_t wallBase_;
  int secondsLagMs_ = 0;
};

// Keys typed by the test, now or at a given virtual time.
class ScriptedKeys : public KeySource {
 public:
  explicit ScriptedKeys(Clock& clock) : clock_(clock) {}
  std::string ReadKey() override;
  std::int64_t NextWakeMs() const override;
  bool InputReady() override;
  void WokeAt(std::int64_t nowMs) override;

  // Each character is one key, except that "\0x" pairs (NUL + scan code)
  // form an extended key. Use Key() for single extended keys.
  void Type(const std::string& keys) { TypeAt(clock_.NowMs(), keys); }
  void TypeAt(std::int64_t atMs, const std::string& keys);
  void Key(const std::string& keyText) { KeyAt(clock_.NowMs(), keyText); }
  void KeyAt(std::int64_t atMs, const std::string& keyText);
  std::size_t Remaining() const { return keys_.size(); }

 private:
  struct Pending {
    std::string key;
    bool announced = false;
  };
  Clock& clock_;
  std::multimap<std::int64_t, Pending> keys_;
};

// One set of test doubles.
struct VirtualPlatform {
  VirtualPlatform();
  Screen screen;
  VirtualClock clock;
  ScriptedKeys keys{clock};
  MemorySerialPort serial{clock};
  RecordingShell shell;
  Platform platform{screen, keys, clock, serial, shell};
};

// Runs `body` on its own thread against `vp`.
class ProgramRunner {
 public:
  ProgramRunner(VirtualPlatform& vp, std::function<int()> body);
  ~ProgramRunner();
  ProgramRunner(const ProgramRunner&) = delete;
  ProgramRunner& operator=(const ProgramRunner&) = delete;

  // Lets the program run until virtual time has advanced by ms (or it ends).
  // Rethrows an exception that escaped the program.
  void RunFor(std::int64_t ms);
  // Runs in steps of stepMs until cond() holds or maxMs have passed; returns cond().
  bool RunUntil(const std::function<bool()>& cond, std::int64_t maxMs, std::int64_t stepMs = 10);
  bool Finished() const { return finished_; }
  int ExitCode() const { return exitCode_; }

 private:
  void Check();
  VirtualPlatform& vp_;
  std::thread thread_;
  std::atomic<bool> finished_{false};
  std::atomic<int> exitCode_{-1};
  std::exception_ptr error_;
};

}  // namespace common::testing
