// Small helpers shared by the fuzz targets: reading structured values from
// the fuzzer's bytes, and a check that reports a finding by aborting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#define FUZZ_CHECK(cond, ...)                                        \
  do {                                                               \
    if (!(cond)) {                                                   \
      std::fprintf(stderr, "fuzz check failed at %s:%d: ", __FILE__, \
                   __LINE__);                                        \
      std::fprintf(stderr, __VA_ARGS__);                             \
      std::fprintf(stderr, "\n");                                    \
      std::abort();                                                  \
    }                                                                \
  } while (0)

namespace fuzz {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Empty() const { return pos_ >= size_; }
  std::size_t Left() const { return size_ - pos_; }
  std::uint8_t Byte() { return Empty() ? 0 : data_[pos_++]; }
  std::string Bytes(std::size_t n) {
    if (n > Left()) n = Left();
    std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
    pos_ += n;
    return s;
  }
  std::string Rest() { return Bytes(Left()); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace fuzz

#include <deque>
#include <string_view>

#include "common/memory_serial.h"
#include "common/wake.h"

namespace fuzz {

// A far end that answers every command (text up to ";") with the next of
// its scripted chunks, `latencyMs` after the command; the first chunk can be
// sent unasked at the start. When the chunks run out it stays silent.
class ScriptedPeer : public common::LinkPeer {
 public:
  explicit ScriptedPeer(std::deque<std::string> chunks, bool firstUnasked, int latencyMs = 5)
      : chunks_(std::move(chunks)), latencyMs_(latencyMs) {
    if (firstUnasked) Next(0);
  }
  void Receive(std::string_view bytes, std::int64_t nowMs) override {
    written += bytes;
    for (char c : bytes)
      if (c == ';') Next(nowMs + latencyMs_);
  }
  std::string Transmit(std::int64_t nowMs) override {
    std::string out;
    while (!due_.empty() && due_.front().first <= nowMs) {
      out += due_.front().second;
      due_.pop_front();
    }
    return out;
  }
  std::int64_t NextTransmitMs() const override { return due_.empty() ? common::kNever : due_.front().first; }
  std::string written;

 private:
  void Next(std::int64_t at) {
    if (chunks_.empty()) return;
    due_.emplace_back(at, std::move(chunks_.front()));
    chunks_.pop_front();
  }
  std::deque<std::string> chunks_;
  std::deque<std::pair<std::int64_t, std::string>> due_;
  int latencyMs_;
};

// Splits fuzz bytes into answers: each starts with a length byte; with its
// top bit set the answer has the length the program expects at that place
// (from `expected`, cycling), otherwise the low six bits give the length.
inline std::deque<std::string> Answers(Input& in, const std::vector<std::size_t>& expected, std::size_t max) {
  std::deque<std::string> out;
  for (std::size_t i = 0; !in.Empty() && out.size() < max; ++i) {
    std::uint8_t b = in.Byte();
    std::size_t len = (b & 0x80) ? expected[i % expected.size()] : (b & 0x3F);
    out.push_back(in.Bytes(len));
  }
  return out;
}

// The memory list entry of a cleared channel half: label, frequency, no mode.
inline std::string ClearedEntry(int index) {
  char label[4];
  if (index < 90) {
    std::snprintf(label, sizeof label, "%02df", index);
  } else {
    std::snprintf(label, sizeof label, "%02d%c", 90 + (index - 90) / 2, (index - 90) % 2 ? 't' : 'r');
  }
  return std::string(label) + "  0.000.00    ";
}

}  // namespace fuzz
