// A program that runs beside a test (the test host, rigctld, a batch of
// rigctl runs), its output collected; ended on every way out of the test,
// also when the test dies without running destructors (a crash, ctest's
// time-out kill). It runs in a temporary directory of its own, so nothing it
// writes lands in the directory the tests were started from.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/e2e/support/pty_terminal.h"

namespace e2e {

class BackgroundProcess {
 public:
  BackgroundProcess() = default;
  ~BackgroundProcess();  // SIGTERM to its process group, SIGKILL after 3 s
  BackgroundProcess(const BackgroundProcess&) = delete;
  BackgroundProcess& operator=(const BackgroundProcess&) = delete;

  // argv[0] is a path; stdin is /dev/null, stdout and stderr are collected.
  // Throws std::runtime_error when it cannot start.
  void Start(const std::vector<std::string>& argv);
  // Collects output until it contains `text` or timeoutMs passed.
  bool WaitForOutput(std::string_view text, int timeoutMs);
  // Everything collected so far (collecting what has arrived first).
  const std::string& Output();
  // Waits for the process to end by itself; its exit code, or -1 on time-out.
  int WaitExit(int timeoutMs);
  // SIGTERM, then WaitExit(timeoutMs).
  int Stop(int timeoutMs = 3000);
  bool Running();
  pid_t pid() const { return pid_; }
  const std::string& directory() const { return dir_.path(); }

 private:
  void Collect(int waitMs);
  TempDir dir_;
  pid_t pid_ = -1;
  int out_ = -1;
  int status_ = -1;
  std::string output_;
};

}  // namespace e2e
