// ParseCommandLine run on a test's arguments, with what it prints captured.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/app.h"

namespace common::testing {

struct ParsedArgs {
  std::optional<int> code;  // as ParseCommandLine returns it
  AppOptions options;
  std::string out, err;
};

// `args` without the program's name, which comes from `info`.
inline ParsedArgs ParseArgs(const AppInfo& info, std::vector<std::string> args) {
  args.insert(args.begin(), info.name);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  ParsedArgs p;
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  p.code = ParseCommandLine(static_cast<int>(args.size()), argv.data(), info, p.options);
  p.out = ::testing::internal::GetCapturedStdout();
  p.err = ::testing::internal::GetCapturedStderr();
  return p;
}

}  // namespace common::testing
