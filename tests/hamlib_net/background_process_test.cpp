// The programs the network tests run beside them end with the test, even
// when the test dies without running destructors, and run in a directory
// of their own.
#include "tests/e2e/support/background_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace hamlib_net {
namespace {

using e2e::BackgroundProcess;

// A process that has ended (a zombie counts).
bool Gone(pid_t pid) {
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string field;
  stat >> field >> field >> field;  // pid, (comm), state
  return field == "Z" || field == "X";
}

TEST(BackgroundProcessTest, EndsWithATestThatDiesAndRunsInItsOwnDirectory) {
  int report[2];
  ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);  // not held open by the process it starts
  const pid_t fakeTest = ::fork();
  ASSERT_GE(fakeTest, 0);
  if (fakeTest == 0) {
    ::close(report[0]);
    auto process = std::make_unique<BackgroundProcess>();
    process->Start({"/bin/sh", "-c", "trap '' TERM HUP; pwd; exec sleep 60"});
    if (!process->WaitForOutput("\n", 10000)) ::_exit(1);
    const bool ownDirectory =
        std::filesystem::path(process->Output().substr(0, process->Output().find('\n'))) ==
        std::filesystem::canonical(process->directory());
    // Its pid (0 when it ran elsewhere), then the directory to clean up.
    const pid_t pid = ownDirectory ? process->pid() : 0;
    const std::string message = std::string(reinterpret_cast<const char*>(&pid), sizeof pid) +
                                process->directory();
    if (::write(report[1], message.data(), message.size()) != static_cast<ssize_t>(message.size())) {
      ::_exit(1);
    }
    ::_exit(0);  // no destructors
  }
  ::close(report[1]);
  std::string message;
  char buffer[512];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;) {
    message.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(report[0]);
  ::waitpid(fakeTest, nullptr, 0);
  ASSERT_GT(message.size(), sizeof(pid_t));
  pid_t pid = 0;
  message.copy(reinterpret_cast<char*>(&pid), sizeof pid);
  std::error_code ignored;
  std::filesystem::remove_all(message.substr(sizeof pid), ignored);
  ASSERT_NE(pid, 0) << "it did not run in a directory of its own";
  EXPECT_TRUE(e2e::WaitUntil([&] { return Gone(pid); }, 5000)) << "it outlived its test";
  if (!Gone(pid)) ::kill(pid, SIGKILL);
}

}  // namespace
}  // namespace hamlib_net
