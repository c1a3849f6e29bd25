#include "common/serial.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/crash_unkey.h"

namespace common {

namespace {

// How long one write may wait for room in the driver's buffer.
constexpr int kWriteTimeoutMs = 5000;
// Most bytes one look at the driver takes. A flood that arrives as fast as it
// is read cannot hold the program here; what the driver still holds (at most
// a few tens of KiB) is taken at the next look, and the buffer keeps the
// latest of it.
constexpr std::size_t kMaxReadPerFill = 4 * InputBuffer::kDefaultCapacity;

bool SpeedOf(int baud, speed_t& speed) {
  static constexpr struct {
    int baud;
    speed_t speed;
  } kSpeeds[] = {
      {50, B50},       {75, B75},       {110, B110},     {134, B134},     {150, B150},
      {200, B200},     {300, B300},     {600, B600},     {1200, B1200},   {1800, B1800},
      {2400, B2400},   {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400},
      {57600, B57600}, {115200, B115200}, {230400, B230400},
  };
  for (const auto& s : kSpeeds) {
    if (s.baud == baud) {
      speed = s.speed;
      return true;
    }
  }
  return false;
}

std::string OpenFailure(const std::string& device, int err, SerialErrorKind& kind) {
  switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      kind = SerialErrorKind::kNoDevice;
      return device + ": no such device";
    case EACCES:
    case EPERM:
      kind = SerialErrorKind::kPermissionDenied;
      // The hint has a line of its own, so that neither line is wider than
      // a terminal of 80 columns.
      return device +
             ": permission denied\n"
             "Join the dialout group: sudo usermod -aG dialout $USER, then log in again.";
    case EBUSY:
      kind = SerialErrorKind::kInUse;
      return device + " is in use by another program";
    default:
      kind = SerialErrorKind::kOther;
      return device + ": " + std::strerror(err);
  }
}

// Sum of the driver's receive error counters, when it keeps them.
bool ErrorCount(int fd, std::uint64_t& count) {
  serial_icounter_struct ic{};
  if (::ioctl(fd, TIOCGICOUNT, &ic) != 0) return false;
  count = static_cast<std::uint64_t>(ic.frame) + static_cast<std::uint64_t>(ic.parity) +
          static_cast<std::uint64_t>(ic.overrun) + static_cast<std::uint64_t>(ic.brk) +
          static_cast<std::uint64_t>(ic.buf_overrun);
  return true;
}

}  // namespace

TermiosSerialPort::~TermiosSerialPort() { Close(); }

void TermiosSerialPort::Open(const SerialSettings& settings) {
  Close();
  const std::string& dev = settings.device;
  speed_t speed;
  if (!SpeedOf(settings.baud, speed)) {
    throw SerialError(SerialErrorKind::kOther,
                      dev + ": unsupported speed " + std::to_string(settings.baud));
  }
  int fd = ::open(dev.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    SerialErrorKind kind;
    std::string message = OpenFailure(dev, err, kind);
    throw SerialError(kind, message);
  }
  auto fail = [&](SerialErrorKind kind, const std::string& message) {
    ::close(fd);
    throw SerialError(kind, message);
  };
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) fail(SerialErrorKind::kInUse, dev + " is in use by another program");
    fail(SerialErrorKind::kOther, dev + ": " + std::strerror(errno));
  }
  termios tio{};
  if (::tcgetattr(fd, &tio) != 0) {
    fail(SerialErrorKind::kOther, dev + ": not a serial device (" + std::strerror(errno) + ")");
  }
  ::ioctl(fd, TIOCEXCL);  // later opens by other programs fail with EBUSY

  ::cfmakeraw(&tio);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  if (settings.stopBits == 2) tio.c_cflag |= CSTOPB;
  // The driver (or the UART, or the USB adapter) checks CTS before every
  // character it sends; a program cannot, as a write hands a whole line to
  // the driver long before its first character has left.
  if (settings.ctsFlowControl) tio.c_cflag |= CRTSCTS;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | IGNPAR | IGNBRK | BRKINT | ISTRIP);
  // Damaged characters and breaks arrive marked as 0xFF 0x00 x; a real 0xFF
  // as 0xFF 0xFF.
  tio.c_iflag |= INPCK | PARMRK;
  // With O_NONBLOCK, VMIN 1 makes an empty read fail with EAGAIN, so that a
  // read of 0 bytes means a hang-up and needs no extra poll to tell.
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
    fail(SerialErrorKind::kOther, dev + ": cannot configure (" + std::strerror(errno) + ")");
  }
  ::tcflush(fd, TCIOFLUSH);  // nothing stale from before the open
  int lines = TIOCM_DTR | TIOCM_RTS;
  ::ioctl(fd, TIOCMBIS, &lines);  // a pseudo-terminal has none: ignored

  fd_ = fd;
  SetCrashUnkeyDevice(fd_);
  flowControl_ = settings.ctsFlowControl;
  noModemLines_ = false;
  device_ = dev;
  buffer_.Clear();
  markBytes_.clear();
  lineError_ = false;
  faultErr_ = 0;
  haveCounts_ = ErrorCount(fd_, errorCount_);
}

void TermiosSerialPort::Close() {
  if (fd_ < 0) return;
  if (flowControl_) {
    // Output that CTS holds back would keep close() waiting for the driver's
    // closing time (30 s by default): what is queued gets the time a line
    // needs to leave, and only what is still held after that is dropped (a
    // flush would also drop what a pseudo-terminal's reader has not read).
    constexpr int kDrainMs = 250, kStepMs = 10;
    for (int waited = 0; OutputPending() > 0; waited += kStepMs) {
      if (waited >= kDrainMs) {
        ::tcflush(fd_, TCOFLUSH);
        break;
      }
      ::poll(nullptr, 0, kStepMs);
    }
  }
  ForgetCrashUnkeyDevice(fd_);
  ::close(fd_);  // releases the lock too
  fd_ = -1;
  buffer_.Clear();
  markBytes_.clear();
}

void TermiosSerialPort::Fault(const char* what, int err) {
  throw SerialError(SerialErrorKind::kDeviceFault,
                    device_ + ": " + what + " failed: " + std::strerror(err));
}

void TermiosSerialPort::Unmark(std::string_view raw) {
  std::string plain;
  plain.reserve(raw.size());
  for (char ch : raw) {
    const unsigned char b = static_cast<unsigned char>(ch);
    if (markBytes_.empty()) {
      if (b == 0xFF) {
        markBytes_ = "\xff";
      } else {
        plain += ch;
      }
    } else if (markBytes_.size() == 1) {
      if (b == 0xFF) {
        plain += '\xff';
        markBytes_.clear();
      } else if (b == 0x00) {
        markBytes_ += '\0';
      } else {  // not a marking after all
        plain += '\xff';
        plain += ch;
        markBytes_.clear();
      }
    } else {
      // 0xFF 0x00 x: x was received damaged (or is 0 for a break): dropped.
      lineError_ = true;
      markBytes_.clear();
    }
  }
  buffer_.Append(plain);
}

void TermiosSerialPort::Fill() {
  if (fd_ < 0) throw SerialError(SerialErrorKind::kOther, device_ + ": port is not open");
  if (faultErr_ != 0) Fault("read", faultErr_);
  char buf[4096];
  for (std::size_t taken = 0; taken < kMaxReadPerFill;) {
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n > 0) {
      Unmark(std::string_view(buf, static_cast<std::size_t>(n)));
      taken += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) {
      // Nothing to read, or the device hung up (unplugged, the far end of a
      // pseudo-terminal closed): only poll tells them apart.
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
        faultErr_ = EIO;
        Fault("read", faultErr_);
      }
      return;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return;
    faultErr_ = errno;
    Fault("read", faultErr_);
  }
}

bool TermiosSerialPort::InputReady() {
  if (fd_ < 0) return false;
  if (faultErr_ != 0) return true;
  const std::size_t before = buffer_.Size();
  const std::uint64_t droppedBefore = buffer_.Dropped();
  try {
    Fill();
  } catch (const SerialError&) {
    return true;  // the next Waiting/Read reports it
  }
  // A full buffer that took new bytes (dropping old ones) has new input too.
  return buffer_.Size() > before || buffer_.Dropped() > droppedBefore;
}

void TermiosSerialPort::WatchFds(std::vector<WatchedFd>& fds) {
  if (fd_ >= 0) fds.push_back({.fd = fd_, .read = true});
}

std::size_t TermiosSerialPort::Waiting() {
  Fill();
  return buffer_.Size();
}

std::string TermiosSerialPort::Read(std::size_t n) {
  Fill();
  return buffer_.Take(n);
}

void TermiosSerialPort::Write(std::string_view bytes) {
  if (fd_ < 0) throw SerialError(SerialErrorKind::kOther, device_ + ": port is not open");
  while (!bytes.empty()) {
    ssize_t n = ::write(fd_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) Fault("write", errno);
    pollfd p{fd_, POLLOUT, 0};
    int rc = ::poll(&p, 1, kWriteTimeoutMs);
    if (rc < 0 && errno == EINTR) continue;
    if (rc == 0) Fault("write", ETIMEDOUT);
    if (rc < 0) Fault("write", errno);
    if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) Fault("write", EIO);
  }
}

std::size_t TermiosSerialPort::OutputPending() {
  if (fd_ < 0) return 0;
  int pending = 0;
  // A device that went away says so at the next write.
  if (::ioctl(fd_, TIOCOUTQ, &pending) != 0 || pending < 0) return 0;
  return static_cast<std::size_t>(pending);
}

namespace {
bool ModemLine(int fd, int line, bool& cannotReport) {
  int status = 0;
  if (::ioctl(fd, TIOCMGET, &status) != 0) {
    // A device without modem lines (a pseudo-terminal) never gets them.
    if (errno == ENOTTY || errno == EINVAL) cannotReport = true;
    return true;  // cannot report: counts as on
  }
  return (status & line) != 0;
}
}  // namespace

bool TermiosSerialPort::Cts() {
  return fd_ < 0 || noModemLines_ || ModemLine(fd_, TIOCM_CTS, noModemLines_);
}
bool TermiosSerialPort::Dsr() {
  return fd_ < 0 || noModemLines_ || ModemLine(fd_, TIOCM_DSR, noModemLines_);
}

bool TermiosSerialPort::CountsChanged() {
  if (!haveCounts_ || fd_ < 0) return false;
  std::uint64_t now = 0;
  if (!ErrorCount(fd_, now)) return false;
  bool changed = now != errorCount_;
  errorCount_ = now;
  return changed;
}

bool TermiosSerialPort::TakeLineError() {
  if (fd_ >= 0) {
    try {
      Fill();
    } catch (const SerialError&) {
    }
  }
  bool error = CountsChanged() || lineError_;
  lineError_ = false;
  return error;
}

bool WaitForModemLines(SerialPort& port, Clock& clock, int timeoutMs) {
  const std::int64_t end = clock.NowMs() + timeoutMs;
  for (;;) {
    if (port.Cts() && port.Dsr()) return true;
    std::int64_t now = clock.NowMs();
    if (now >= end) return false;
    clock.WaitUntil(std::min(end, now + 10));
  }
}

}  // namespace common
