#include "sim/cat_text.h"

#include <cstdlib>

namespace sim {

std::string Digits(std::int64_t value, int width) {
  if (value < 0) value = 0;
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), '0');
  if (static_cast<int>(text.size()) > width) text = text.substr(text.size() - width);
  return text;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

std::int64_t DigitValue(std::string_view text) {
  std::int64_t value = 0;
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string OffsetText(int hz) {
  return std::string(1, hz < 0 ? '-' : '+') + Digits(std::abs(hz), 4);
}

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
