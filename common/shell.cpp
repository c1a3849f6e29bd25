#include "common/shell.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace common {

namespace {

// Keeps the terminal as the command left it (the shell's "not found") until
// a key is pressed, or for at most limitMs (-1: no limit). Without a
// terminal on stdin there is nobody to wait for; a signal (SIGTERM, SIGHUP)
// ends the wait too.
void HoldUntilKey(int limitMs) {
  if (!::isatty(STDIN_FILENO)) return;
  termios saved{};
  if (::tcgetattr(STDIN_FILENO, &saved) != 0) return;
  termios raw = saved;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  // Keys typed before the prompt go; a key typed as soon as it shows counts.
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  static const char kPrompt[] = "\r\nPress a key to continue . . .";
  ssize_t w = ::write(STDOUT_FILENO, kPrompt, sizeof kPrompt - 1);
  (void)w;
  pollfd in{STDIN_FILENO, POLLIN, 0};
  if (::poll(&in, 1, limitMs) > 0) {
    // The key with the rest of its sequence (a function key is several bytes).
    char buffer[64];
    do {
      if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) break;
    } while (::poll(&in, 1, 50) > 0);
  }
  ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
}

}  // namespace

int SystemShell::Run(const std::string& commandLine) { return RunWhileWaiting(commandLine, {}); }

int SystemShell::RunWhileWaiting(const std::string& commandLine, const std::function<void(int endFd)>& waitStep) {
  if (suspend_) suspend_();
  std::fflush(stdout);
  std::fflush(stderr);
  // Like system(3): Ctrl-C and Ctrl-\ on the terminal are for the command.
  // The program's handlers come back however the wait ends (a wait step may
  // throw, e.g. on SIGTERM).
  struct IgnoredKeys {
    struct sigaction oldInt{}, oldQuit{};
    IgnoredKeys() {
      struct sigaction ignore{};
      ignore.sa_handler = SIG_IGN;
      sigemptyset(&ignore.sa_mask);
      ::sigaction(SIGINT, &ignore, &oldInt);
      ::sigaction(SIGQUIT, &ignore, &oldQuit);
    }
    ~IgnoredKeys() {
      ::sigaction(SIGINT, &oldInt, nullptr);
      ::sigaction(SIGQUIT, &oldQuit, nullptr);
    }
  } ignoredKeys;

  int status = -1;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGQUIT, SIG_DFL);
    ::execl("/bin/sh", "sh", "-c", commandLine.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (pid > 0) {
    // Readable once the command has ended, for the program's own wait.
    struct EndDescriptor {
      int fd = -1;
      ~EndDescriptor() {
        if (fd >= 0) ::close(fd);
      }
    } end;
    if (waitStep) end.fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    int wstatus = 0;
    pid_t r;
    for (;;) {
      r = ::waitpid(pid, &wstatus, waitStep ? WNOHANG : 0);
      if (r < 0 && errno == EINTR) continue;
      if (r != 0) break;
      waitStep(end.fd);
    }
    if (r == pid) {
      if (WIFEXITED(wstatus)) status = WEXITSTATUS(wstatus);
      else if (WIFSIGNALED(wstatus)) status = 128 + WTERMSIG(wstatus);
    }
  }
  // 126 and 127: the shell could not run the command and said why.
  if (holdWhenNotRun_ && (status == 126 || status == 127)) HoldUntilKey(holdLimitMs_);
  if (resume_) resume_();
  return status;
}

}  // namespace common
