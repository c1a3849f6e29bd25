// The real clock's wait with sources that watch several descriptors: a
// source that deals with its input itself keeps the program waiting; the
// sources with one descriptor end the wait as they always did.
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/clock.h"

namespace common {
namespace {

struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe() {
    ::close(fds[0]);
    ::close(fds[1]);
  }
  void Put() { EXPECT_EQ(::write(fds[1], "x", 1), 1); }
  void Take() {
    char c;
    EXPECT_EQ(::read(fds[0], &c, 1), 1);
  }
};

// Two descriptors; input on the first is served here, input on the second
// is for the program.
struct ServingSource : WakeSource {
  Pipe served, forProgram;
  int servedCount = 0;
  void AddPollFds(std::vector<pollfd>& fds) override {
    fds.push_back({served.fds[0], POLLIN, 0});
    fds.push_back({forProgram.fds[0], POLLIN, 0});
  }
  bool PollFdsReady(std::span<const pollfd> fds) override {
    EXPECT_EQ(fds.size(), 2u);
    if (fds[0].revents & POLLIN) {
      served.Take();
      ++servedCount;
    }
    return (fds[1].revents & POLLIN) != 0;
  }
};

struct OneFdSource : WakeSource {
  Pipe pipe;
  bool readable = false;
  int WakeFd() const override { return pipe.fds[0]; }
  void FdReadable() override { readable = true; }
};

TEST(ClockWait, ServedInputKeepsTheWaitProgramInputEndsIt) {
  SystemClock clock;
  ServingSource serving;
  OneFdSource device;
  int renders = 0;
  clock.AddWakeSource(&device);
  clock.AddWakeSource(&serving);
  clock.SetBeforeWait([&] { ++renders; });

  serving.served.Put();
  std::int64_t start = clock.NowMs();
  clock.WaitUntil(start + 80);
  EXPECT_GE(clock.NowMs() - start, 80);  // served, and waited on to the deadline
  EXPECT_EQ(serving.servedCount, 1);
  EXPECT_EQ(renders, 1);  // rendered once per wait, not per served input

  serving.forProgram.Put();
  start = clock.NowMs();
  clock.WaitUntil(start + 10'000);
  EXPECT_LT(clock.NowMs() - start, 5'000);
  serving.forProgram.Take();

  device.pipe.Put();
  start = clock.NowMs();
  clock.WaitUntil(start + 10'000);
  EXPECT_LT(clock.NowMs() - start, 5'000);
  EXPECT_TRUE(device.readable);
  clock.SetBeforeWait(nullptr);
}

}  // namespace
}  // namespace common
