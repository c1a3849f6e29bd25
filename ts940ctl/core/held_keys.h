// Keys taken from the platform while the program is busy (pauses, reply
// collection) and kept in order for the next read, so that a wait can drain
// the key source instead of waking up for the same key again and again.
#pragma once

#include <deque>
#include <string>

#include "common/keyboard.h"

namespace ts940ctl {

class HeldKeys : public common::KeySource {
 public:
  explicit HeldKeys(common::KeySource& source) : source_(source) {}
  std::string ReadKey() override;
  void Hold();  // moves every waiting key into the queue
  bool Empty() const { return held_.empty(); }

 private:
  common::KeySource& source_;
  std::deque<std::string> held_;
};

}  // namespace ts940ctl
