#include "tests/e2e/support/background_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace e2e {

namespace {

std::int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

}  // namespace

BackgroundProcess::~BackgroundProcess() {
  if (Running()) Stop();
  if (pid_ > 0 && status_ < 0) {
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) ::close(out_);
}

void BackgroundProcess::Start(const std::vector<std::string>& argv) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t test = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != test) ::_exit(127);  // the test ended before the line above
    ::setpgid(0, 0);
    if (::chdir(dir_.path().c_str()) != 0) ::_exit(126);
    const int devnull = ::open("/dev/null", O_RDONLY);
    ::dup2(devnull, 0);
    ::dup2(pipeFds[1], 1);
    ::dup2(pipeFds[1], 2);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  ::setpgid(pid_, pid_);
  ::close(pipeFds[1]);
  out_ = pipeFds[0];
  ::fcntl(out_, F_SETFL, O_NONBLOCK);
}

void BackgroundProcess::Collect(int waitMs) {
  if (out_ < 0) return;
  pollfd p{out_, POLLIN, 0};
  if (::poll(&p, 1, waitMs) <= 0) return;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(out_, buf, sizeof buf);
    if (n <= 0) {
      if (n == 0) {  // every writer has gone
        ::close(out_);
        out_ = -1;
      }
      return;
    }
    output_.append(buf, static_cast<std::size_t>(n));
  }
}

bool BackgroundProcess::WaitForOutput(std::string_view text, int timeoutMs) {
  const std::int64_t deadline = NowMs() + timeoutMs;
  while (output_.find(text) == std::string::npos) {
    const std::int64_t left = deadline - NowMs();
    if (left <= 0 || out_ < 0) return output_.find(text) != std::string::npos;
    Collect(static_cast<int>(std::min<std::int64_t>(left, 100)));
  }
  return true;
}

const std::string& BackgroundProcess::Output() {
  Collect(0);
  return output_;
}

bool BackgroundProcess::Running() {
  if (pid_ <= 0 || status_ >= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

int BackgroundProcess::WaitExit(int timeoutMs) {
  const std::int64_t deadline = NowMs() + timeoutMs;
  while (Running()) {
    if (NowMs() >= deadline) return -1;
    Collect(10);
  }
  Collect(0);
  return status_;
}

int BackgroundProcess::Stop(int timeoutMs) {
  if (Running()) ::kill(-pid_, SIGTERM);
  const int status = WaitExit(timeoutMs);
  if (status < 0 && pid_ > 0) {
    ::kill(-pid_, SIGKILL);
    return WaitExit(timeoutMs);
  }
  return status;
}

}  // namespace e2e
