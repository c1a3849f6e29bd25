// Helpers for the operation scenarios: open an operation with its function
// key, type into its fields, and look at what it sent.
#pragma once

#include <string>

#include "tests/vantrel/fixture.h"

namespace vantrel::testing {

class OpsScenario : public VantrelScenario {
 protected:
  // Presses function key n on the idle main screen (the wire is cleared
  // first). The idle loop is given a pass to arm the key traps again after
  // the last status update.
  void Open(int n) {
    RunFor(1100);
    ClearWritten();
    FunctionKey(n);
    RunFor(200);
  }
  void Keys(const std::string& keys, std::int64_t ms = 1000) {
    Type(keys);
    RunFor(ms);
  }
  // What the operation sent: everything up to and including its closing "ai1;".
  std::string OperationWire() const {
    std::string w = Written();
    std::size_t end = w.find("ai1;");
    return end == std::string::npos ? w : w.substr(0, end + 4);
  }
  // The memory list area of the screen.
  std::string MemoryArea() const {
    std::string all;
    for (int row = 2; row <= 11; ++row) all += Text(row, 45, 35) + "\n";
    for (int row = 13; row <= 23; ++row) all += Text(row, 27, 53) + "\n";
    return all;
  }
  // Record n (from 1) of a memory file.
  std::string Record(const std::string& file, int n) const {
    std::string bytes = ReadFile(file);
    std::size_t at = static_cast<std::size_t>(n - 1) * 17;
    return at < bytes.size() ? bytes.substr(at, 17) : "";
  }
  void SetEntry(std::array<std::string, 110>& table, int i, const std::string& text13) {
    table[static_cast<std::size_t>(i)] = MemoryEntryLabel(i) + " " + text13;
  }
};

template <class Param>
class OpsTable : public OpsScenario, public ::testing::WithParamInterface<Param> {};

inline std::string Repeat(const std::string& text, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += text;
  return out;
}

}  // namespace vantrel::testing
