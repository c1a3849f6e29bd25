// The real clock's wait with sources that watch several descriptors: a
// source that deals with its input itself keeps the program waiting; the
// sources with one descriptor end the wait as they always did; each source
// is told what happened to the descriptors it listed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "common/clock.h"

namespace common {
namespace {

struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(::pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0); }
  ~Pipe() { CloseBoth(); }
  void Put() { EXPECT_EQ(::write(fds[1], "x", 1), 1); }
  void Take() {
    char c;
    EXPECT_EQ(::read(fds[0], &c, 1), 1);
  }
  void CloseWriteEnd() {
    if (fds[1] >= 0) ::close(fds[1]);
    fds[1] = -1;
  }
  void CloseBoth() {
    CloseWriteEnd();
    if (fds[0] >= 0) ::close(fds[0]);
    fds[0] = -1;
  }
};

// Two descriptors; input on the first is served here, input on the second
// is for the program.
struct ServingSource : WakeSource {
  Pipe served, forProgram;
  int servedCount = 0;
  void WatchFds(std::vector<WatchedFd>& fds) override {
    fds.push_back({.fd = served.fds[0], .read = true});
    fds.push_back({.fd = forProgram.fds[0], .read = true});
  }
  bool FdsReady(std::span<const WatchedFd> fds) override {
    EXPECT_EQ(fds.size(), 2u);
    if (fds[0].readable) {
      served.Take();
      ++servedCount;
    }
    return fds[1].readable;
  }
};

struct OneFdSource : WakeSource {
  Pipe pipe;
  bool readable = false;
  void WatchFds(std::vector<WatchedFd>& fds) override { fds.push_back({.fd = pipe.fds[0], .read = true}); }
  bool FdsReady(std::span<const WatchedFd> /*fds*/) override {
    readable = true;
    return true;
  }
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

// One descriptor watched for what the source asks, in the states a wait
// meets: the source is told exactly what happened, a hang-up even unasked.
TEST(ClockWait, EachSourceIsToldWhatHappenedToItsDescriptors) {
  struct Case {
    const char* what;
    bool readEnd;  // watch the pipe's read end (else its write end)
    bool read, write;
    std::function<void(Pipe&)> make;
    bool readable, writable, hungUp;
  } const cases[] = {
      {"input arrived", true, true, false, [](Pipe& p) { p.Put(); }, true, false, false},
      {"room to write", false, false, true, [](Pipe&) {}, false, true, false},
      {"input and room both watched, input came", true, true, true, [](Pipe& p) { p.Put(); }, true, false, false},
      {"the writer went, input watched", true, true, false, [](Pipe& p) { p.CloseWriteEnd(); }, false, false, true},
      {"the writer went, nothing asked", true, false, false, [](Pipe& p) { p.CloseWriteEnd(); }, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct Recorder : WakeSource {
      int fd;
      bool read, write;
      std::optional<WatchedFd> seen;
      void WatchFds(std::vector<WatchedFd>& fds) override {
        fds.push_back({.fd = fd, .read = read, .write = write});
      }
      bool FdsReady(std::span<const WatchedFd> fds) override {
        EXPECT_EQ(fds.size(), 1u);
        seen = fds[0];
        return true;
      }
    };
    Pipe pipe;
    c.make(pipe);
    Recorder source;
    source.fd = c.readEnd ? pipe.fds[0] : pipe.fds[1];
    source.read = c.read;
    source.write = c.write;
    SystemClock clock;
    clock.AddWakeSource(&source);
    clock.WaitUntil(clock.NowMs() + 10'000);
    ASSERT_TRUE(source.seen.has_value());
    EXPECT_EQ(source.seen->fd, source.fd);
    EXPECT_EQ(source.seen->readable, c.readable);
    EXPECT_EQ(source.seen->writable, c.writable);
    EXPECT_EQ(source.seen->hungUp, c.hungUp);
  }
}

}  // namespace
}  // namespace common
