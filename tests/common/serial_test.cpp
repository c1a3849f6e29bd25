#include "common/serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "common/testing/virtual_platform.h"
#include "tests/common/temp_dir.h"
#include "tests/common/watched_fds.h"

namespace common {
namespace {

using testing::Watched;

// The one descriptor a wait watches for an open device: the device, for
// input only.
int DeviceFd(WakeSource& port) {
  const std::vector<WatchedFd> fds = Watched(port);
  EXPECT_EQ(fds.size(), 1u);
  if (fds.size() != 1) return -1;
  EXPECT_TRUE(fds[0].read && !fds[0].write);
  return fds[0].fd;
}

// A pseudo-terminal pair: the port opens the slave, the test plays the
// transceiver on the master.
class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    slave_ = ::ptsname(master_);
  }
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
  }

  void MasterWrite(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  std::string MasterRead(std::size_t n) {
    std::string out;
    while (out.size() < n) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) break;
      char buf[256];
      ssize_t got = ::read(master_, buf, std::min(sizeof buf, n - out.size()));
      if (got <= 0) break;
      out.append(buf, static_cast<std::size_t>(got));
    }
    return out;
  }
  // Waits (really, briefly) until the port has n characters.
  std::size_t AwaitWaiting(SerialPort& port, std::size_t n) {
    for (int i = 0; i < 200 && port.Waiting() < n; ++i) {
      pollfd p{DeviceFd(port), POLLIN, 0};
      ::poll(&p, 1, 10);
    }
    return port.Waiting();
  }

  int master_ = -1;
  std::string slave_;
};

TEST_F(PtyTest, BytesPassBothWaysUnchanged) {
  TermiosSerialPort port;
  port.Open({slave_, 4800, 2});
  ASSERT_TRUE(port.IsOpen());
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  MasterWrite(all);
  ASSERT_EQ(AwaitWaiting(port, 256), 256u);
  EXPECT_EQ(port.Read(100), all.substr(0, 100));
  EXPECT_EQ(port.Waiting(), 156u);
  EXPECT_EQ(port.Read(500), all.substr(100));
  EXPECT_FALSE(port.TakeLineError());

  port.Write("FA00014195000;\r\xff");
  EXPECT_EQ(MasterRead(16), "FA00014195000;\r\xff");
  EXPECT_TRUE(port.Cts());  // a pseudo-terminal cannot report: on
  EXPECT_TRUE(port.Dsr());
}

TEST_F(PtyTest, ArrivalWakesAWaitOnlyForNewInput) {
  TermiosSerialPort port;
  port.Open({slave_, 4800, 1});
  EXPECT_FALSE(port.InputReady());
  MasterWrite("IF;");
  pollfd p{DeviceFd(port), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 2000), 1);
  EXPECT_TRUE(port.InputReady());
  EXPECT_FALSE(port.InputReady());  // seen once; unread input does not wake again
  EXPECT_EQ(port.Waiting(), 3u);
  port.Close();
  EXPECT_TRUE(Watched(port).empty()) << "a closed port is not watched";
}

TEST_F(PtyTest, SecondOpenIsRefusedAsInUseAndReopenWorks) {
  TermiosSerialPort first, second;
  first.Open({slave_, 4800, 1});
  try {
    second.Open({slave_, 4800, 1});
    FAIL() << "second open succeeded";
  } catch (const SerialError& e) {
    EXPECT_EQ(e.kind(), SerialErrorKind::kInUse);
    EXPECT_EQ(std::string(e.what()), slave_ + " is in use by another program");
  }
  EXPECT_FALSE(second.IsOpen());
  first.Close();
  first.Close();  // safe when closed
  second.Open({slave_, 4800, 1});
  EXPECT_TRUE(second.IsOpen());
  second.Close();
  first.Open({slave_, 4800, 1});
  MasterWrite("ok");
  EXPECT_EQ(AwaitWaiting(first, 2), 2u);
}

TEST_F(PtyTest, NothingIsPendingOnceTheFarEndHasRead) {
  TermiosSerialPort port;
  EXPECT_EQ(port.OutputPending(), 0u) << "closed";
  port.Open({slave_, 4800, 1});
  port.Write("mw000000000000000000000;");
  EXPECT_EQ(MasterRead(24).size(), 24u);
  EXPECT_EQ(port.OutputPending(), 0u);
  port.Close();
  EXPECT_EQ(port.OutputPending(), 0u);
}

TEST(SerialOpenTest, FailuresNameTheDevice) {
  TermiosSerialPort port;
  try {
    port.Open({"/dev/no-such-serial-device", 4800, 1});
    FAIL() << "opened";
  } catch (const SerialError& e) {
    EXPECT_EQ(e.kind(), SerialErrorKind::kNoDevice);
    EXPECT_EQ(std::string(e.what()), "/dev/no-such-serial-device: no such device");
  }
  try {
    port.Open({"/dev/null", 4800, 1});
    FAIL() << "opened /dev/null";
  } catch (const SerialError& e) {
    EXPECT_EQ(e.kind(), SerialErrorKind::kOther);
    EXPECT_NE(std::string(e.what()).find("/dev/null: not a serial device"), std::string::npos);
  }
  EXPECT_FALSE(port.IsOpen());
}

// The hint to join the dialout group stands on a line of its own that fits
// a terminal of 80 columns, so it never wraps in the middle of a word.
TEST(SerialOpenTest, PermissionDeniedPutsTheHintOnItsOwnLine) {
  testing::TempDir dir;
  const std::string device = dir.File("ttyS0");
  std::ofstream(device).put('x');
  ASSERT_EQ(::chmod(device.c_str(), 0), 0);
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Root may open anything: the open is tried as nobody.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    std::string report = "opened";
    try {
      TermiosSerialPort port;
      port.Open({device, 4800, 1});
    } catch (const SerialError& e) {
      report = (e.kind() == SerialErrorKind::kPermissionDenied ? "denied:" : "other:") +
               std::string(e.what());
    }
    ssize_t n = ::write(out[1], report.data(), report.size());
    ::_exit(n == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  ::close(out[1]);
  std::string report;
  char buf[512];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  ::waitpid(child, nullptr, 0);
  const std::string first = "denied:" + device + ": permission denied\n";
  ASSERT_EQ(report.substr(0, first.size()), first) << report;
  const std::string hint = report.substr(first.size());
  EXPECT_EQ(hint, "Join the dialout group: sudo usermod -aG dialout $USER, then log in again.");
  EXPECT_LE(hint.size(), 80u);
}

TEST_F(PtyTest, VanishedDeviceIsAFault) {
  TermiosSerialPort port;
  port.Open({slave_, 4800, 1});
  ::close(master_);
  master_ = -1;
  try {
    port.Waiting();
    FAIL() << "no fault";
  } catch (const SerialError& e) {
    EXPECT_EQ(e.kind(), SerialErrorKind::kDeviceFault);
  }
}

TEST_F(PtyTest, FlowControlLeavesAPseudoTerminalUsable) {
  // A pseudo-terminal has no CTS: with RTS/CTS flow control asked for,
  // characters still pass, and a line written just before closing reaches
  // the reader.
  TermiosSerialPort port;
  port.Open({slave_, 4800, 2, true});
  EXPECT_TRUE(port.Cts());
  port.Write("LO;\r");
  port.Close();
  EXPECT_EQ(MasterRead(4), "LO;\r");
}

// The line as the device has it after the open: 4800 baud, 8 data bits,
// no parity, the stop bits and the flow control asked for.
TEST_F(PtyTest, OpenSetsTheLineAsAsked) {
  const struct {
    int stopBits;
    bool flowControl;
  } cases[] = {{1, false}, {2, false}, {1, true}, {2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.stopBits << " stop bits, flow control " << c.flowControl);
    TermiosSerialPort port;
    port.Open({slave_, 4800, c.stopBits, c.flowControl});
    termios tio{};
    ASSERT_EQ(::tcgetattr(DeviceFd(port), &tio), 0);
    EXPECT_EQ(::cfgetispeed(&tio), static_cast<speed_t>(B4800));
    EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B4800));
    EXPECT_EQ(tio.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(tio.c_cflag & PARENB, 0u);
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.stopBits == 2);
    EXPECT_EQ((tio.c_cflag & CRTSCTS) != 0, c.flowControl);
    port.Close();
  }
}

// Bytes numbered so that a window of them shows where it came from.
std::string Numbered(std::uint64_t from, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += static_cast<char>('A' + (from + i) % 26);
  return out;
}

// A flood at full pseudo-terminal speed, never read by the program: the port
// holds no more than its buffer, keeps the latest bytes, counts the rest, and
// every look at it returns while the flood goes on.
TEST_F(PtyTest, FloodIsBoundedToTheLatestBytes) {
  TermiosSerialPort port;
  port.Open({slave_, 4800, 1});
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> written{0};
  std::thread flood([&] {
    while (!stop) {
      std::string chunk = Numbered(written, 1024);
      ssize_t n = ::write(master_, chunk.data(), chunk.size());
      if (n > 0) {
        written += static_cast<std::uint64_t>(n);
      } else {
        pollfd p{master_, POLLOUT, 0};
        ::poll(&p, 1, 10);
      }
    }
  });
  std::size_t most = 0;
  while (written < 1u << 20) most = std::max(most, port.Waiting());
  stop = true;
  flood.join();
  EXPECT_LE(most, InputBuffer::kDefaultCapacity);

  // The flood is over: once the rest has come through the driver, the port
  // holds the last bytes that were sent and has counted all the others.
  for (int i = 0; i < 500 && port.DroppedInput() + port.Waiting() < written; ++i) {
    pollfd p{DeviceFd(port), POLLIN, 0};
    ::poll(&p, 1, 10);
  }
  const std::size_t held = port.Waiting();
  EXPECT_EQ(held, InputBuffer::kDefaultCapacity);
  EXPECT_EQ(port.DroppedInput() + held, written.load());
  EXPECT_EQ(port.Read(held), Numbered(written - held, held));
}

TEST(MemorySerialPortTest, InputIsBoundedToTheLatestBytes) {
  testing::VirtualPlatform vp;
  vp.serial.Open({"sim", 4800, 1});
  const std::size_t capacity = InputBuffer::kDefaultCapacity;
  vp.serial.Inject(Numbered(0, capacity + 1000));
  vp.serial.Inject(Numbered(capacity + 1000, 10));
  EXPECT_EQ(vp.serial.Waiting(), capacity);
  EXPECT_EQ(vp.serial.DroppedInput(), 1010u);
  EXPECT_EQ(vp.serial.Read(capacity), Numbered(1010, capacity));
}

TEST(WaitForModemLinesTest, WaitsInVirtualTime) {
  testing::VirtualPlatform vp;
  bool result = true;
  std::int64_t endedAt = 0;
  vp.serial.SetModemLines(false, true);
  testing::ProgramRunner run(vp, [&] {
    result = WaitForModemLines(vp.serial, vp.clock, 1000);
    endedAt = vp.clock.NowMs();
    vp.serial.SetModemLines(true, true);
    return WaitForModemLines(vp.serial, vp.clock, 1000) ? 0 : 1;
  });
  run.RunFor(2000);
  ASSERT_TRUE(run.Finished());
  EXPECT_FALSE(result);
  EXPECT_EQ(endedAt, 1000);
  EXPECT_EQ(run.ExitCode(), 0);
}

}  // namespace
}  // namespace common
