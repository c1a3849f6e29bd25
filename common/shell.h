// Running a command line through the system's command interpreter.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace common {

class Shell {
 public:
  virtual ~Shell() = default;
  // Runs the line, waits for its end; returns its exit status (callers may
  // ignore it).
  virtual int Run(const std::string& commandLine) = 0;
  // Runs the line as Run does, but the program does its own waiting while
  // the command runs: `waitStep` is called until the command has ended, each
  // time with a descriptor that becomes readable when it ends (-1 when there
  // is none: the step then waits a short while). By default the command is
  // simply run to its end.
  virtual int RunWhileWaiting(const std::string& commandLine, const std::function<void(int endFd)>& waitStep) {
    (void)waitStep;
    return Run(commandLine);
  }
};

// /bin/sh -c LINE. The terminal is handed to the command (suspend) and taken
// back afterwards (resume). With holdWhenNotRun, a command that cannot be
// run (status 126 or 127) leaves the shell's message on the terminal until
// a key is pressed, before the terminal is taken back.
class SystemShell : public Shell {
 public:
  // holdLimitMs: how long that message is held at most (-1: until a key;
  // a program that serves the network does not wait for one).
  SystemShell(std::function<void()> suspend, std::function<void()> resume,
              bool holdWhenNotRun = false, int holdLimitMs = -1)
      : suspend_(std::move(suspend)),
        resume_(std::move(resume)),
        holdWhenNotRun_(holdWhenNotRun),
        holdLimitMs_(holdLimitMs) {}
  int Run(const std::string& commandLine) override;
  int RunWhileWaiting(const std::string& commandLine, const std::function<void(int endFd)>& waitStep) override;

 private:
  std::function<void()> suspend_, resume_;
  bool holdWhenNotRun_;
  int holdLimitMs_;
};

// Test double: records the lines and runs an optional action for each.
class RecordingShell : public Shell {
 public:
  int Run(const std::string& commandLine) override {
    lines.push_back(commandLine);
    if (action) action(commandLine);
    return 0;
  }
  std::vector<std::string> lines;
  std::function<void(const std::string&)> action;
};

}  // namespace common
