// What the release tests share: the delivered programs, and the Debian tools
// they are checked with.
#pragma once

#include <string>
#include <vector>

#include "tests/e2e/support/pty_terminal.h"

namespace release {

// The programs that are installed, each with its manual page in section 1.
const std::vector<std::string>& Programs();

// The full path of a tool on PATH; "" when it is not installed.
std::string Tool(const std::string& name);
// The message for a missing tool.
std::string Missing(const std::string& tool, const std::string& package);

// Runs argv with a time limit; argv[0] is a tool name found on PATH, or a path.
e2e::RunResult Execute(std::vector<std::string> argv, int timeoutMs = 120000);

std::string ReadFile(const std::string& path);
// A regular file that is not empty; one that anybody may run.
bool IsFile(const std::string& path);
bool IsExecutableFile(const std::string& path);

// The version line every program prints for --version.
std::string VersionLine(const std::string& program);

}  // namespace release
