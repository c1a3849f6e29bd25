#include "common/crash_unkey.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace common {

namespace {

// Read by the signal handler: plain data only.
char gCommand[16] = {};
volatile sig_atomic_t gCommandLength = 0;
volatile sig_atomic_t gKeyed = 0;
volatile sig_atomic_t gDevice = -1;

constexpr int kRoomWaitMs = 500;
constexpr int kDrainStepMs = 10;

}  // namespace

void NoteKeyed(std::string_view unkeyCommand) {
  gKeyed = 0;
  const std::size_t n = std::min(unkeyCommand.size(), sizeof gCommand - 1);
  std::copy_n(unkeyCommand.data(), n, gCommand);
  gCommandLength = static_cast<sig_atomic_t>(n);
  gKeyed = 1;
}

void NoteUnkeyed() { gKeyed = 0; }

bool KeyedForCrash() { return gKeyed != 0; }

void SetCrashUnkeyDevice(int fd) { gDevice = fd; }

void ForgetCrashUnkeyDevice(int fd) {
  if (gDevice == fd) gDevice = -1;
}

void CrashUnkey() {
  const int fd = gDevice;
  const int length = gCommandLength;
  if (gKeyed == 0 || fd < 0 || length == 0) return;
  const int savedErrno = errno;
  gKeyed = 0;  // once, also when a second fault comes while writing
  // The descriptor is non-blocking: wait for room when the output is full.
  int done = 0;
  int waits = 0;
  while (done < length) {
    const ssize_t n = ::write(fd, gCommand + done, static_cast<std::size_t>(length - done));
    if (n > 0) {
      done += static_cast<int>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;  // a stream that is gone
    if (waits++ > 0) break;
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, kRoomWaitMs) <= 0) break;
  }
  // The bytes get the time to leave a serial device before the process ends,
  // but no more: tcdrain would wait for ever while CTS holds them back. (A
  // socket fails the ioctl, and its kernel sends what it holds by itself.)
  for (int waited = 0; done == length && waited < kRoomWaitMs; waited += kDrainStepMs) {
    int pending = 0;
    if (::ioctl(fd, TIOCOUTQ, &pending) != 0 || pending <= 0) break;
    ::poll(nullptr, 0, kDrainStepMs);
  }
  errno = savedErrno;
}

}  // namespace common
