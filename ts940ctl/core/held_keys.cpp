#include "ts940ctl/core/held_keys.h"

namespace ts940ctl {

std::string HeldKeys::ReadKey() {
  if (!held_.empty()) {
    std::string key = std::move(held_.front());
    held_.pop_front();
    return key;
  }
  return source_.ReadKey();
}

void HeldKeys::Hold() {
  // Like a keyboard buffer, it holds a limited number of keys; more are lost.
  constexpr std::size_t kMaxHeld = 64;
  for (std::string key = source_.ReadKey(); !key.empty(); key = source_.ReadKey()) {
    if (held_.size() < kMaxHeld) held_.push_back(std::move(key));
  }
}

}  // namespace ts940ctl
