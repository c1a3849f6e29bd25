#include "common/input_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace common {
namespace {

TEST(InputBufferTest, KeepsTheLatestBytesAndCountsTheDropped) {
  struct Case {
    std::vector<std::string> appends;
    std::string held;
    std::uint64_t dropped;
  } cases[] = {
      {{"abc", "de"}, "abcde", 0},
      {{"abcdefgh"}, "abcdefgh", 0},               // exactly full
      {{"abcdef", "ghij"}, "cdefghij", 2},         // the oldest make room
      {{"abc", "0123456789"}, "23456789", 5},      // one append larger than the buffer
      {{"", "abcdefghi", ""}, "bcdefghi", 1},
  };
  for (const auto& c : cases) {
    InputBuffer buffer(8);
    for (const auto& a : c.appends) buffer.Append(a);
    EXPECT_EQ(buffer.View(), c.held);
    EXPECT_EQ(buffer.Size(), c.held.size());
    EXPECT_EQ(buffer.Dropped(), c.dropped);
  }
}

TEST(InputBufferTest, TakeGivesTheOldestAndClearKeepsTheCount) {
  InputBuffer buffer(4);
  buffer.Append("123456");
  EXPECT_EQ(buffer.Take(3), "345");
  EXPECT_EQ(buffer.Take(3), "6");
  EXPECT_EQ(buffer.Take(3), "");
  buffer.Append("ab");
  buffer.Clear();
  EXPECT_TRUE(buffer.Empty());
  EXPECT_EQ(buffer.Dropped(), 2u);  // cleared bytes were read, not dropped
  buffer.Append("wxyz!");
  EXPECT_EQ(buffer.View(), "xyz!");
  EXPECT_EQ(buffer.Dropped(), 3u);
  EXPECT_EQ(InputBuffer().Capacity(), InputBuffer::kDefaultCapacity);
}

}  // namespace
}  // namespace common
