#include "common/keyboard.h"

#include <algorithm>
#include <utility>

namespace common {

namespace {
// Trap number of a key text, or 0.
int TrapOf(const std::string& key) {
  if (!IsExtended(key)) return 0;
  int code = static_cast<unsigned char>(key[1]);
  if (code >= scan::kF1 && code <= scan::kF10) return code - scan::kF1 + 1;
  switch (code) {
    case scan::kUp: return trap::kUp;
    case scan::kLeft: return trap::kLeft;
    case scan::kRight: return trap::kRight;
    case scan::kDown: return trap::kDown;
    default: return 0;
  }
}
}  // namespace

void TrapKeyboard::Classify(const std::string& key) {
  int trap = TrapOf(key);
  if (trap != 0 && traps_[trap - 1] != TrapState::kOff) {
    if (!pending_[trap - 1]) pressedAt_[trap - 1] = pushed_;
    pending_[trap - 1] = true;
    return;
  }
  if (trap >= 1 && trap <= 10 && !screen_.KeyLabel(trap).empty()) {
    for (char c : screen_.KeyLabel(trap)) Push(std::string(1, c));
    return;
  }
  Push(key);
}

void TrapKeyboard::Push(std::string key) {
  queue_.push_back(std::move(key));
  ++pushed_;
}

std::uint64_t TrapKeyboard::EarliestPress() const {
  std::uint64_t earliest = pushed_;
  for (int n = 0; n < trap::kCount; ++n) {
    if (pending_[n]) earliest = std::min(earliest, pressedAt_[n]);
  }
  return earliest;
}

bool TrapKeyboard::DropStrayKey() {
  Pump();
  if (queue_.empty() || popped_ >= EarliestPress()) return false;
  queue_.pop_front();
  ++popped_;
  return true;
}

bool TrapKeyboard::Pump() {
  bool took = false;
  for (std::string key = source_.ReadKey(); !key.empty(); key = source_.ReadKey()) {
    Classify(key);
    took = true;
  }
  return took;
}

std::string TrapKeyboard::ReadKey() {
  Pump();
  if (queue_.empty()) return "";
  std::string key = queue_.front();
  queue_.pop_front();
  ++popped_;
  return key;
}

bool TrapKeyboard::KeyWaiting() {
  Pump();
  return !queue_.empty();
}

bool TrapKeyboard::Holds(std::string_view key) const {
  return std::find(queue_.begin(), queue_.end(), key) != queue_.end();
}

void TrapKeyboard::SetTrap(int trap, TrapState state) {
  if (trap < 1 || trap > trap::kCount) return;
  Pump();  // keys pressed before the change are judged by the old state
  traps_[trap - 1] = state;
  if (state == TrapState::kOff) pending_[trap - 1] = false;
}

bool TrapKeyboard::TakePending(int trap) {
  if (trap < 1 || trap > trap::kCount) return false;
  Pump();
  bool p = pending_[trap - 1];
  if (p) {
    for (const std::uint64_t earliest = EarliestPress(); !queue_.empty() && popped_ < earliest;) {
      queue_.pop_front();
      ++popped_;
    }
  }
  pending_[trap - 1] = false;
  return p;
}

std::string LockKeyboard::ReadKey() {
  if (locked_) {
    Flush();
    return "";
  }
  return source_.ReadKey();
}

void LockKeyboard::Flush() {
  while (!source_.ReadKey().empty()) {
  }
}

void LockKeyboard::SetLocked(bool locked) {
  if (locked_ && !locked) Flush();  // keys typed while locked never arrive
  locked_ = locked;
}

std::string ReadLine(Screen& screen, LockKeyboard& keys, Clock& clock, const std::string& prompt,
                     int maxLength, const std::function<void()>& service) {
  screen.Print(prompt + "? ");
  const int startCol = screen.CursorCol();
  const int row = screen.CursorRow();
  maxLength = std::max(0, std::min(maxLength, Screen::kCols - startCol));
  std::string line;
  screen.SetCursorVisible(true);
  for (;;) {
    if (service) service();
    std::string key = keys.ReadKey();
    if (key.empty()) {
      clock.WaitUntil(clock.NowMs() + 1000);
      continue;
    }
    if (key.size() != 1) continue;
    unsigned char c = static_cast<unsigned char>(key[0]);
    if (c == 13) break;
    if (c == 8 || c == 127) {
      if (!line.empty()) {
        line.pop_back();
        screen.PrintAt(row, startCol + static_cast<int>(line.size()), " ");
        screen.Locate(row, startCol + static_cast<int>(line.size()));
      }
      continue;
    }
    if (c < 32 || static_cast<int>(line.size()) >= maxLength) continue;
    line += static_cast<char>(c);
    screen.Print(std::string(1, static_cast<char>(c)));
  }
  screen.SetCursorVisible(false);
  screen.Locate(row, 1);
  screen.Print("", true);
  return line;
}

}  // namespace common
