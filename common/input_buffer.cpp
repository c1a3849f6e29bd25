#include "common/input_buffer.h"

#include <algorithm>

namespace common {

InputBuffer::InputBuffer(std::size_t capacity) : capacity_(std::max<std::size_t>(capacity, 1)) {
  data_.reserve(capacity_);
}

void InputBuffer::Append(std::string_view bytes) {
  if (bytes.size() >= capacity_) {
    dropped_ += data_.size() + (bytes.size() - capacity_);
    data_.assign(bytes.substr(bytes.size() - capacity_));
    return;
  }
  const std::size_t total = data_.size() + bytes.size();
  if (total > capacity_) {
    const std::size_t excess = total - capacity_;
    data_.erase(0, excess);
    dropped_ += excess;
  }
  data_.append(bytes);
}

std::string InputBuffer::Take(std::size_t n) {
  n = std::min(n, data_.size());
  std::string out = data_.substr(0, n);
  data_.erase(0, n);
  return out;
}

}  // namespace common
