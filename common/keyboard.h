// Key texts as the programs use them: "" (no key), one character, or NUL
// followed by the scan code of an extended key.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "common/clock.h"
#include "common/screen.h"
#include "common/wake.h"

namespace common {

namespace scan {
constexpr int kF1 = 59;  // F1-F10 are 59-68
constexpr int kF2 = 60;
constexpr int kF3 = 61;
constexpr int kF4 = 62;
constexpr int kF5 = 63;
constexpr int kF6 = 64;
constexpr int kF7 = 65;
constexpr int kF8 = 66;
constexpr int kF9 = 67;
constexpr int kF10 = 68;
constexpr int kUp = 72;
constexpr int kLeft = 75;
constexpr int kRight = 77;
constexpr int kDown = 80;
constexpr int kAltM = 50;
constexpr int kCtrlLeft = 115;
constexpr int kCtrlRight = 116;
}  // namespace scan

// Ordinary keys that are control characters.
namespace key {
constexpr char kBackspace = '\b';
constexpr char kEnter = '\r';
constexpr char kEscape = '\x1b';
}  // namespace key

// Two-character key text of an extended key.
inline std::string ExtendedKey(int scanCode) {
  return std::string(1, '\0') + static_cast<char>(scanCode);
}
inline std::string FunctionKey(int n) { return ExtendedKey(scan::kF1 + n - 1); }
inline bool IsExtended(const std::string& key) { return key.size() == 2 && key[0] == '\0'; }

// Raw keys as they come from the terminal (or a test script).
class KeySource : public WakeSource {
 public:
  // The next key text, or "" when none is waiting. Never blocks.
  virtual std::string ReadKey() = 0;
};

enum class TrapState { kOff, kOn, kHeld };

// The key traps of TrapKeyboard, by number.
namespace trap {
constexpr int FunctionKey(int n) { return n; }  // F1-F10 are 1-10
constexpr int kUp = 11;
constexpr int kLeft = 12;
constexpr int kRight = 13;
constexpr int kDown = 14;
constexpr int kCount = 14;
}  // namespace trap

// Keyboard with function-key label strings and key traps. Traps 1-10 are
// F1-F10, 11 cursor up, 12 left, 13 right, 14 down. A key whose trap is on or
// held never reaches ReadKey: it marks its trap pending (one press is
// remembered). An untrapped function key with a non-empty label delivers the
// label's characters, one per read. Keys are classified by the trap states in
// force when they are taken from the source (at every ReadKey and Pump).
class TrapKeyboard {
 public:
  TrapKeyboard(KeySource& source, Screen& screen) : source_(source), screen_(screen) {}

  // One key text, or "".
  std::string ReadKey();
  // Takes every key waiting at the source and classifies it; true when it
  // took any.
  bool Pump();
  // True when a key (or label character) is waiting for ReadKey.
  bool KeyWaiting();
  // True when `key` is among the keys waiting for ReadKey (none taken).
  bool Holds(std::string_view key) const;

  void SetTrap(int trap, TrapState state);
  TrapState Trap(int trap) const { return traps_[trap - 1]; }
  // Pending press of a trap: true once per remembered press, then cleared.
  // Taking a press throws away the keys waiting from before it (and before
  // every other pending press): they were typed while nothing read them,
  // and what follows the press belongs to the action it starts.
  bool TakePending(int trap);
  // Throws away the oldest waiting key, unless it was typed after a press
  // that is still pending; true when it threw one away.
  bool DropStrayKey();
  bool Pending(int trap) const { return pending_[trap - 1]; }

 private:
  void Classify(const std::string& key);
  void Push(std::string key);
  // Queue position of the earliest pending press (keys queued before it
  // were typed before it); the end of the queue when none is pending.
  std::uint64_t EarliestPress() const;

  KeySource& source_;
  Screen& screen_;
  std::array<TrapState, trap::kCount> traps_{};
  std::array<bool, trap::kCount> pending_{};
  std::deque<std::string> queue_;
  // Keys ever queued and ever taken from the queue: the front of the queue
  // is key number popped_.
  std::uint64_t pushed_ = 0;
  std::uint64_t popped_ = 0;
  // For each pending press, the number of keys queued before it.
  std::array<std::uint64_t, trap::kCount> pressedAt_{};
};

// Keyboard with lock and type-ahead flush. While locked, keys taken from the
// source are thrown away.
class LockKeyboard {
 public:
  explicit LockKeyboard(KeySource& source) : source_(source) {}
  std::string ReadKey();
  void Flush();
  void SetLocked(bool locked);
  bool Locked() const { return locked_; }

 private:
  KeySource& source_;
  bool locked_ = false;
};

// Line input: prints prompt + "? " at the cursor, then edits a line of at
// most maxLength printable characters (Backspace deletes, control characters
// are not echoed) until Enter. `service` runs between two key polls, and the
// wait between polls goes through the clock. Returns the line, maybe empty.
std::string ReadLine(Screen& screen, LockKeyboard& keys, Clock& clock, const std::string& prompt,
                     int maxLength, const std::function<void()>& service);

}  // namespace common
