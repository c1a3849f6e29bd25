#include "common/key_decoder.h"

#include <cstring>
#include <optional>
#include <vector>

#include "common/cp437.h"
#include "common/keyboard.h"

namespace common {

namespace {

constexpr char kEsc = '\x1b';
// A sequence longer than this is garbage, not a key.
constexpr std::size_t kMaxSequence = 32;

// Escape sequences after the ESC, in a normal form: CSI sequences as "[" +
// first number (left out when it is 0 or 1 for a letter) + final byte; SS3
// sequences as "O" + final byte; the Linux console's F1-F5 as "[[" + letter.
// Modifier numbers are stripped before the look-up.
struct SequenceKey {
  const char* sequence;
  int scanCode;     // extended key, or 0
  char character;   // ordinary key when scanCode is 0
};

constexpr SequenceKey kSequences[] = {
    // Cursor keys, normal and application mode.
    {"[A", scan::kUp, 0}, {"[B", scan::kDown, 0}, {"[C", scan::kRight, 0}, {"[D", scan::kLeft, 0},
    {"OA", scan::kUp, 0}, {"OB", scan::kDown, 0}, {"OC", scan::kRight, 0}, {"OD", scan::kLeft, 0},
    // rxvt Ctrl-Left/Right.
    {"Od", scan::kCtrlLeft, 0}, {"Oc", scan::kCtrlRight, 0},
    // F1-F4: xterm (SS3, and CSI when modified), F1-F5 of old xterm / rxvt.
    {"OP", 59, 0}, {"OQ", 60, 0}, {"OR", 61, 0}, {"OS", 62, 0},
    {"[P", 59, 0}, {"[Q", 60, 0}, {"[R", 61, 0}, {"[S", 62, 0},
    {"[11~", 59, 0}, {"[12~", 60, 0}, {"[13~", 61, 0}, {"[14~", 62, 0}, {"[15~", 63, 0},
    // F6-F10.
    {"[17~", 64, 0}, {"[18~", 65, 0}, {"[19~", 66, 0}, {"[20~", 67, 0}, {"[21~", 68, 0},
    // Linux console F1-F5.
    {"[[A", 59, 0}, {"[[B", 60, 0}, {"[[C", 61, 0}, {"[[D", 62, 0}, {"[[E", 63, 0},
    // Editing keys, with their PC scan codes.
    {"[H", 71, 0}, {"[F", 79, 0}, {"OH", 71, 0}, {"OF", 79, 0},
    {"[1~", 71, 0}, {"[7~", 71, 0}, {"[4~", 79, 0}, {"[8~", 79, 0},
    {"[2~", 82, 0}, {"[3~", 83, 0}, {"[5~", 73, 0}, {"[6~", 81, 0},
    // Keypad in application mode.
    {"OM", 0, '\r'}, {"Oj", 0, '*'}, {"Ok", 0, '+'}, {"Ol", 0, ','}, {"Om", 0, '-'},
    {"On", 0, '.'}, {"Oo", 0, '/'}, {"Op", 0, '0'}, {"Oq", 0, '1'}, {"Or", 0, '2'},
    {"Os", 0, '3'}, {"Ot", 0, '4'}, {"Ou", 0, '5'}, {"Ov", 0, '6'}, {"Ow", 0, '7'},
    {"Ox", 0, '8'}, {"Oy", 0, '9'},
};

std::string KeyText(const SequenceKey& k) {
  return k.scanCode ? ExtendedKey(k.scanCode) : std::string(1, k.character);
}

// The key of a normalised sequence with its xterm modifier number (1 = none,
// 1 + 4 has Ctrl), or "" when the sequence is not a key we know.
std::string LookUp(const std::string& normal, int modifier) {
  for (const auto& k : kSequences) {
    if (normal != k.sequence) continue;
    bool ctrl = modifier > 1 && ((modifier - 1) & 4) != 0;
    if (ctrl && k.scanCode == scan::kLeft) return ExtendedKey(scan::kCtrlLeft);
    if (ctrl && k.scanCode == scan::kRight) return ExtendedKey(scan::kCtrlRight);
    return KeyText(k);
  }
  return "";
}

std::vector<int> Numbers(std::string_view params) {
  std::vector<int> out;
  int value = 0;
  bool any = false;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      if (value < 100000) value = value * 10 + (c - '0');
      any = true;
    } else if (c == ';') {
      out.push_back(any ? value : 0);
      value = 0;
      any = false;
    } else {
      return {};  // private markers (<, =, >, ?) are never keys
    }
  }
  out.push_back(any ? value : 0);
  return out;
}

// Result of looking at the bytes from an ESC.
struct Parsed {
  bool incomplete = false;
  std::size_t length = 0;  // bytes taken, ESC included
  std::string key;         // "" = swallowed
  bool overLong = false;   // the rest of the sequence is still to come
};

Parsed ParseEscape(std::string_view s) {
  // s[0] is ESC.
  if (s.size() < 2) return {true, 0, ""};
  const char b = s[1];
  if (b == kEsc) return {false, 1, std::string(1, kEsc)};  // Escape pressed twice
  if (b == 'm' || b == 'M') return {false, 2, ExtendedKey(scan::kAltM)};
  if (b != '[' && b != 'O') return {false, 2, ""};  // Alt + some other key

  if (b == '[' && s.size() >= 3 && s[2] == '[') {  // Linux console F1-F5
    if (s.size() < 4) return {true, 0, ""};
    return {false, 4, LookUp(std::string("[[") + s[3], 1)};
  }
  // Parameter bytes, then the final byte.
  std::size_t j = 2;
  while (j < s.size() && j < kMaxSequence && s[j] >= 0x30 && s[j] <= 0x3F) ++j;
  if (j >= kMaxSequence) return {false, j, "", true};
  if (j >= s.size()) return {true, 0, ""};
  const unsigned char final = static_cast<unsigned char>(s[j]);
  if (final < 0x20 || final > 0x7E) return {false, j, ""};  // broken off: drop the start
  std::string_view params = s.substr(2, j - 2);
  std::vector<int> nums = Numbers(params);
  const std::size_t length = j + 1;
  if (nums.empty()) return {false, length, ""};

  if (b == 'O') {
    // Old xterm puts the modifier straight after the O ("ESC O 5 D").
    int modifier = nums.size() == 1 && nums[0] > 0 ? nums[0] : 1;
    return {false, length, LookUp(std::string("O") + static_cast<char>(final), modifier)};
  }
  int first = nums[0];
  int modifier = nums.size() > 1 ? nums[1] : 1;
  char fin = static_cast<char>(final);
  if (fin == '^' || fin == '@') fin = '~';  // rxvt Ctrl / Ctrl-Shift function keys
  std::string normal = "[";
  if (fin == '~') {
    normal += std::to_string(first);
  } else if (first > 1) {
    return {false, length, ""};
  }
  normal += fin;
  return {false, length, LookUp(normal, modifier)};
}

// Length of the UTF-8 sequence a lead byte starts, or 0 for a byte that
// cannot start one.
std::size_t Utf8Length(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return 2;
  if (c >= 0xE0 && c <= 0xEF) return 3;
  if (c >= 0xF0 && c <= 0xF4) return 4;
  return 0;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, std::int64_t nowMs) {
  if (!pending_.empty() && nowMs >= Deadline()) Decode(true);
  const bool wasEmpty = pending_.empty();
  pending_.append(bytes);
  // The delay counts from the arrival of the first byte of what is pending:
  // when anything was taken, the earlier unfinished start has completed.
  if (Decode(false) > 0 || wasEmpty) pendingSince_ = nowMs;
}

std::string KeyDecoder::Next(std::int64_t nowMs) {
  if (!pending_.empty() && nowMs >= Deadline()) Decode(true);
  if (keys_.empty()) return "";
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

std::int64_t KeyDecoder::Deadline() const {
  return pending_.empty() ? kNever : pendingSince_ + kEscapeDelayMs;
}

std::size_t KeyDecoder::Decode(bool flush) {
  std::size_t i = 0;
  const std::string_view s = pending_;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (skipping_) {
      if (c >= 0x20 && c <= 0x7E) {
        ++i;
        skipping_ = c < 0x40;
        continue;
      }
      skipping_ = false;
    }
    if (c == '\n' && afterCr_) {  // CR LF is one Enter
      afterCr_ = false;
      ++i;
      continue;
    }
    afterCr_ = false;
    if (c == kEsc) {
      Parsed p = ParseEscape(s.substr(i));
      if (p.incomplete) {
        if (!flush) break;
        // Nothing followed in time: a lone ESC is the Escape key; a started
        // sequence that never finished is dropped.
        if (s.size() - i == 1) keys_.emplace_back(1, kEsc);
        i = s.size();
        break;
      }
      if (!p.key.empty()) keys_.push_back(p.key);
      skipping_ = p.overLong;
      i += p.length;
      continue;
    }
    if (c >= 0x80) {
      std::size_t len = Utf8Length(c);
      if (len == 0) {  // stray continuation or invalid byte
        ++i;
        continue;
      }
      bool valid = true;
      std::size_t have = 1;
      while (have < len && i + have < s.size()) {
        if ((static_cast<unsigned char>(s[i + have]) & 0xC0) != 0x80) {
          valid = false;
          break;
        }
        ++have;
      }
      if (!valid) {
        ++i;
        continue;
      }
      if (have < len) {
        if (!flush) break;
        i = s.size();
        break;
      }
      std::string cp437 = Utf8ToCp437(s.substr(i, len));
      i += len;
      // Only characters with a CP437 glyph arrive; others are dropped.
      if (cp437.size() == 1 && static_cast<unsigned char>(cp437[0]) >= 0x80) keys_.push_back(cp437);
      continue;
    }
    ++i;
    switch (c) {
      case '\r':
        afterCr_ = true;
        keys_.emplace_back(1, '\r');
        break;
      case '\n':
        keys_.emplace_back(1, '\r');
        break;
      case 0x7F:
      case 0x08:
        keys_.emplace_back(1, '\b');
        break;
      case 0x00:
        break;  // a one-character NUL would read as half an extended key
      default:
        keys_.emplace_back(1, static_cast<char>(c));
    }
  }
  pending_.erase(0, i);
  return i;
}

}  // namespace common
