// A serial device on a pseudo-terminal whose far end sends random bytes as
// fast as the program takes them (line noise, a babbling device), from a
// thread of its own, and keeps what the program writes.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "tests/e2e/support/pty_terminal.h"

namespace e2e {

class FloodDevice {
 public:
  FloodDevice();   // starts the flood; throws std::runtime_error when it cannot
  ~FloodDevice();  // stops it and removes the device
  FloodDevice(const FloodDevice&) = delete;
  FloodDevice& operator=(const FloodDevice&) = delete;

  // A link of the test's own to the pseudo-terminal, as RadioSim's device().
  const std::string& device() const { return device_; }
  std::uint64_t Sent() const { return sent_; }
  std::string Received() const;

 private:
  void Run();

  TempDir dir_;
  std::string device_;
  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> sent_{0};
  mutable std::mutex mutex_;
  std::string received_;
  std::thread thread_;
};

}  // namespace e2e
