// Splits the byte stream a simulated transceiver receives into commands.
#pragma once

#include <cstddef>
#include <string>

namespace sim {

// Splits a byte stream into ";"-terminated commands; CR and LF are dropped.
// An over-long run without ";" is dropped as noise.
class CommandSplitter {
 public:
  static constexpr std::size_t kMaxCommand = 64;
  // Adds one byte; true when a command (without its ";") is complete.
  bool Add(char c, std::string& command);

 private:
  std::string pending_;
  bool overflow_ = false;
};

}  // namespace sim
