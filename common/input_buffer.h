// Received bytes waiting to be read, in a buffer of fixed capacity. When more
// arrive than it holds, the oldest are dropped and counted: a flood (line
// noise, a babbling device) cannot grow the program, and once it ends the
// reader meets the latest bytes instead of working through a backlog.
// Every serial back end keeps its received bytes in one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace common {

class InputBuffer {
 public:
  // Room for several replies and reports of either transceiver (the longest
  // is 50 characters) and about 8 s of a 4800-baud line.
  static constexpr std::size_t kDefaultCapacity = 4096;

  explicit InputBuffer(std::size_t capacity = kDefaultCapacity);

  // Appends the bytes; beyond the capacity the oldest held bytes go first.
  void Append(std::string_view bytes);
  // Removes and returns up to n of the oldest bytes.
  std::string Take(std::size_t n);
  // Drops what is held; the count of dropped bytes is kept.
  void Clear() { data_.clear(); }

  std::string_view View() const { return data_; }
  std::size_t Size() const { return data_.size(); }
  bool Empty() const { return data_.empty(); }
  std::size_t Capacity() const { return capacity_; }
  // Bytes dropped to keep within the capacity, since construction.
  std::uint64_t Dropped() const { return dropped_; }

 private:
  std::size_t capacity_;
  std::string data_;
  std::uint64_t dropped_ = 0;
};

}  // namespace common
