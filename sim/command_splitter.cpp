#include "sim/command_splitter.h"

namespace sim {

bool CommandSplitter::Add(char c, std::string& command) {
  if (c == '\r' || c == '\n') return false;
  if (c == ';') {
    bool complete = !overflow_;
    command = std::move(pending_);
    pending_.clear();
    overflow_ = false;
    return complete;
  }
  if (overflow_) return false;
  pending_ += c;
  if (pending_.size() > kMaxCommand) {
    pending_.clear();
    overflow_ = true;
  }
  return false;
}

}  // namespace sim
