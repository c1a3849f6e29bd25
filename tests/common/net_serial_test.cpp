// NetSerialPort against peers scripted in the test: the failures and server
// reports that ser2net on a pseudo-terminal cannot produce (refusals, line
// errors, modem lines changing, a flood). The real ser2net is used by the
// end-to-end tests.
#include "common/net_serial.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "common/clock.h"
#include "tests/common/watched_fds.h"

namespace common {
namespace {

using testing::Watched;

std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

// A TCP socket on 127.0.0.1 with a port the kernel chose; receiveBuffer,
// when given, is the receive buffer of the connections it accepts.
class Listener {
 public:
  explicit Listener(bool listening = true, int backlog = 4, int receiveBuffer = 0) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    if (listening) ::listen(fd_, backlog);
  }
  ~Listener() { ::close(fd_); }
  int port() const { return port_; }
  std::string Url(const std::string& scheme) const {
    return scheme + "://127.0.0.1:" + std::to_string(port_);
  }
  // The next connection, or -1 after timeoutMs.
  int Accept(int timeoutMs = 3000) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return -1;
    return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Reads from fd until `done` holds for what came, or timeoutMs passed.
std::string ReadUntil(int fd, const std::function<bool(const std::string&)>& done, int timeoutMs = 3000) {
  std::string got;
  while (!done(got)) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) break;
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

void WriteAll(int fd, const std::string& bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// An RFC 2217 server played by a thread: on accepting it sends `greeting`,
// and once the client's last line setting has come it sends `answers`; then
// it hands the connection to the test.
class ScriptedServer {
 public:
  ScriptedServer(Listener& listener, std::string greeting, std::string answers) {
    std::promise<int> promise;
    fd_ = promise.get_future();
    thread_ = std::thread([&listener, greeting, answers, p = std::move(promise)]() mutable {
      int fd = listener.Accept();
      if (fd >= 0) {
        if (!greeting.empty()) WriteAll(fd, greeting);
        const std::string lastSetting = rfc2217::Subnegotiation(rfc2217::kSetModemStateMask, "\x33");
        ReadUntil(fd, [&](const std::string& got) { return got.find(lastSetting) != std::string::npos; });
        if (!answers.empty()) WriteAll(fd, answers);
      }
      p.set_value(fd);
    });
  }
  ~ScriptedServer() {
    thread_.join();
    if (connection_ >= 0) ::close(connection_);
  }
  int connection() {
    if (connection_ < 0) connection_ = fd_.get();
    return connection_;
  }

 private:
  std::future<int> fd_;
  int connection_ = -1;
  std::thread thread_;
};

class NetSerialTest : public ::testing::Test {
 protected:
  NetSerialPort Port(const std::string& url) {
    std::string error;
    auto address = ParseDeviceAddress(url, error);
    EXPECT_TRUE(address) << error;
    return NetSerialPort(clock, *address);
  }
  // Waits through the clock, as the programs do, until cond holds.
  bool WaitFor(SerialPort& port, const std::function<bool()>& cond, int timeoutMs = 3000) {
    clock.AddWakeSource(&port);
    const std::int64_t end = clock.NowMs() + timeoutMs;
    bool ok = cond();
    while (!ok && clock.NowMs() < end) {
      clock.WaitUntil(end);
      ok = cond();
    }
    clock.RemoveWakeSource(&port);
    return ok;
  }
  SystemClock clock;
};

TEST_F(NetSerialTest, RawStreamCarriesEveryByteAtOnceAndReconnectsAfterTheServerLeft) {
  Listener listener;
  NetSerialPort port = Port(listener.Url("socket"));
  port.Open(SerialSettings{"", 4800, 2});
  int server = listener.Accept();
  ASSERT_GE(server, 0);
  int noDelay = 0;
  socklen_t len = sizeof noDelay;
  ASSERT_EQ(Watched(port).size(), 1u);
  ::getsockopt(Watched(port)[0].fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &len);
  EXPECT_EQ(noDelay, 1) << "a command goes out at once";
  EXPECT_EQ(port.ServerAnswers(), nullptr);

  const std::string command = Bytes({'F', 'A', 0xFF, 0x00, ';', '\r'});
  port.Write(command);
  EXPECT_EQ(ReadUntil(server, [&](const std::string& g) { return g.size() >= command.size(); }), command);
  WriteAll(server, Bytes({'I', 0xFF, 'F', ';'}));
  ASSERT_TRUE(WaitFor(port, [&] { return port.Waiting() == 4; }));
  EXPECT_EQ(port.Read(10), Bytes({'I', 0xFF, 'F', ';'}));
  EXPECT_TRUE(port.Cts() && port.Dsr()) << "a raw stream reports no modem lines";
  EXPECT_FALSE(port.TakeLineError());

  ::close(server);
  ASSERT_TRUE(WaitFor(port, [&] { return Watched(port).empty(); })) << "the loss wakes a wait once";
  EXPECT_FALSE(port.InputReady());
  try {
    port.Waiting();
    ADD_FAILURE() << "no fault";
  } catch (const SerialError& e) {
    EXPECT_EQ(e.kind(), SerialErrorKind::kDeviceFault);
    EXPECT_EQ(std::string(e.what()),
              "connection to 127.0.0.1 port " + std::to_string(listener.port()) + " lost: closed by the server");
  }
  EXPECT_THROW(port.Write("x"), SerialError);
  port.Close();
  port.Open(SerialSettings{"", 4800, 2});
  server = listener.Accept();
  ASSERT_GE(server, 0);
  port.Write("IF;");
  EXPECT_EQ(ReadUntil(server, [](const std::string& g) { return g.size() >= 3; }), "IF;");
  ::close(server);
}

TEST_F(NetSerialTest, AHostNameIsLookedUpAndEachOfItsAddressesTried) {
  // "localhost" may come first as ::1, where nothing listens on this port.
  Listener listener;
  NetSerialPort port = Port("socket://localhost:" + std::to_string(listener.port()));
  port.Open(SerialSettings{"", 4800, 1});
  const int server = listener.Accept();
  ASSERT_GE(server, 0);
  port.Write("ai0;\r");
  EXPECT_EQ(ReadUntil(server, [](const std::string& g) { return g.size() >= 5; }), "ai0;\r");
  ::close(server);
}

TEST_F(NetSerialTest, ConnectFailuresNameHostPortAndReason) {
  Listener closed(/*listening=*/false);
  struct Case {
    std::string url;
    std::string message;  // all of it, or (for a lookup) a part
  } cases[] = {
      {closed.Url("socket"), "cannot connect to 127.0.0.1 port " + std::to_string(closed.port()) +
                                 ": Connection refused"},
      // Without a resolver this may also run into the time-out; either way
      // it ends within it and names the host.
      {"socket://no-such-host.invalid:7000", "no-such-host.invalid"},
  };
  for (const auto& c : cases) {
    NetSerialPort port = Port(c.url);
    const std::int64_t start = clock.NowMs();
    try {
      port.Open(SerialSettings{"", 4800, 1});
      ADD_FAILURE() << c.url << " opened";
    } catch (const SerialError& e) {
      EXPECT_EQ(e.kind(), SerialErrorKind::kNoDevice) << c.url;
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    EXPECT_LT(clock.NowMs() - start, NetSerialPort::kOpenTimeoutMs + 2000) << c.url;
    EXPECT_FALSE(port.IsOpen());
  }
}

TEST_F(NetSerialTest, AnUnansweredConnectGivesUpAfterTheTimeOutAndKeepsTheScreenDrawn) {
  // A listener whose queue is full drops further connection requests, as a
  // host that has gone away does.
  Listener full(/*listening=*/true, /*backlog=*/0);
  std::vector<int> fillers;
  for (int i = 0; i < 3; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<std::uint16_t>(full.port()));
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    fillers.push_back(fd);
  }
  int renders = 0;
  clock.SetBeforeWait([&] { ++renders; });
  NetSerialPort port = Port(full.Url("socket"));
  const std::int64_t start = clock.NowMs();
  try {
    port.Open(SerialSettings{"", 4800, 1});
    ADD_FAILURE() << "connected";
  } catch (const SerialError& e) {
    EXPECT_EQ(e.kind(), SerialErrorKind::kNoDevice);
    EXPECT_EQ(std::string(e.what()), "no connection to 127.0.0.1 port " + std::to_string(full.port()) + " within 3 s");
  }
  const std::int64_t elapsed = clock.NowMs() - start;
  EXPECT_GE(elapsed, NetSerialPort::kOpenTimeoutMs - 10);
  EXPECT_LT(elapsed, NetSerialPort::kOpenTimeoutMs + 2000);
  EXPECT_GT(renders, 0) << "the wait went through the clock, which draws the screen first";
  clock.SetBeforeWait(nullptr);
  for (int fd : fillers) ::close(fd);
}

TEST_F(NetSerialTest, Rfc2217SetsTheLineAndFollowsModemLinesAndLineErrors) {
  using namespace rfc2217;
  Listener listener;
  // Modem state first: CTS and DSR on.
  ScriptedServer server(listener, Bytes({kIac, kDo, kComPortOption}) + Subnegotiation(107, "\x30"),
                        Subnegotiation(101, Bytes({0, 0, 0x12, 0xC0})) + Subnegotiation(102, "\x08") +
                            Subnegotiation(103, "\x01") + Subnegotiation(104, "\x02"));
  NetSerialPort port = Port(listener.Url("rfc2217"));
  port.Open(SerialSettings{"", 4800, 2});
  const int fd = server.connection();
  ASSERT_GE(fd, 0);
  ASSERT_NE(port.ServerAnswers(), nullptr);
  EXPECT_EQ(port.ServerAnswers()->baud, 4800u);
  EXPECT_EQ(port.ServerAnswers()->stopSize, 2);
  EXPECT_TRUE(port.Cts());
  EXPECT_TRUE(port.Dsr());

  // DSR drops; a framing error; data with a doubled 0xFF.
  WriteAll(fd, Subnegotiation(107, Bytes({0x10 | 0x02})));
  EXPECT_TRUE(WaitFor(port, [&] { return !port.Dsr(); }));
  EXPECT_TRUE(port.Cts());
  WriteAll(fd, Subnegotiation(106, "\x08") + Bytes({'L', 'K', 0xFF, 0xFF, ';'}));
  ASSERT_TRUE(WaitFor(port, [&] { return port.Waiting() == 4; }));
  EXPECT_EQ(port.Read(4), Bytes({'L', 'K', 0xFF, ';'}));
  EXPECT_TRUE(port.TakeLineError());
  EXPECT_FALSE(port.TakeLineError());

  port.Write(Bytes({0xFF, '\r'}));
  EXPECT_EQ(ReadUntil(fd, [](const std::string& g) { return g.size() >= 3; }), Bytes({0xFF, 0xFF, '\r'}));
}

TEST_F(NetSerialTest, ServersThatCannotServeTheLineAreNamed) {
  using namespace rfc2217;
  struct Case {
    const char* what;
    std::string greeting, answers;
    SerialErrorKind kind;
    std::string message;  // %P is the port
  } cases[] = {
      {"refuses", Bytes({kIac, kDont, kComPortOption}), "", SerialErrorKind::kOther,
       "127.0.0.1 port %P refuses the Com Port Control Option (RFC 2217); for a raw TCP port use "
       "socket://127.0.0.1:%P"},
      {"silent: a raw port", "", "", SerialErrorKind::kOther,
       "no RFC 2217 answer from 127.0.0.1 port %P within 3 s; for a raw TCP port use socket://127.0.0.1:%P"},
      {"another speed", Bytes({kIac, kDo, kComPortOption}),
       Subnegotiation(101, Bytes({0, 0, 0x25, 0x80})) + Subnegotiation(102, "\x08") +
           Subnegotiation(103, "\x01") + Subnegotiation(104, "\x01"),
       SerialErrorKind::kOther, "127.0.0.1 port %P cannot set the line: it answered 9600 baud for 4800"},
  };
  for (const auto& c : cases) {
    Listener listener;
    std::string message = c.message;
    for (auto at = message.find("%P"); at != std::string::npos; at = message.find("%P")) {
      message.replace(at, 2, std::to_string(listener.port()));
    }
    ScriptedServer server(listener, c.greeting, c.answers);
    NetSerialPort port = Port(listener.Url("rfc2217"));
    try {
      port.Open(SerialSettings{"", 4800, 1});
      ADD_FAILURE() << c.what << ": opened";
    } catch (const SerialError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.what;
      EXPECT_EQ(std::string(e.what()), message) << c.what;
    }
    EXPECT_FALSE(port.IsOpen()) << c.what;
  }
}

// A peer that switches COM-PORT-OPTION off and on again and again, and never
// reads, makes the client queue a reply and the line settings each time: the
// queue stays within the bound of all output, past which the link is lost.
TEST_F(NetSerialTest, APeerThatNegotiatesWithoutReadingLosesTheLinkAtTheBound) {
  using namespace rfc2217;
  Listener listener(true, 4, 4096);
  ScriptedServer server(listener, Bytes({kIac, kDo, kComPortOption}),
                        Subnegotiation(101, Bytes({0, 0, 0x12, 0xC0})) + Subnegotiation(102, "\x08") +
                            Subnegotiation(103, "\x01") + Subnegotiation(104, "\x01"));
  NetSerialPort port = Port(listener.Url("rfc2217"));
  port.Open(SerialSettings{"", 4800, 1});
  const int fd = server.connection();
  ASSERT_GE(fd, 0);
  std::string round;
  for (int i = 0; i < 1000; ++i) round += Bytes({kIac, kDont, kComPortOption, kIac, kDo, kComPortOption});
  std::atomic<bool> stop = false;
  std::thread peer([&] {
    // 60 MB at most; it stops when the client has gone.
    for (int i = 0; i < 10000 && !stop; ++i) {
      if (::send(fd, round.data(), round.size(), MSG_NOSIGNAL) < 0) break;
    }
  });
  std::string lost;
  WaitFor(port, [&] {
    try {
      port.Waiting();
    } catch (const SerialError& e) {
      lost = e.what();
    }
    return !lost.empty();
  }, 10000);
  stop = true;
  port.Close();
  ::shutdown(fd, SHUT_RDWR);
  peer.join();
  EXPECT_NE(lost.find("the server takes no more data"), std::string::npos) << lost;
}

TEST_F(NetSerialTest, AFloodKeepsTheNewestCharactersAndCountsTheRest) {
  Listener listener;
  NetSerialPort port = Port(listener.Url("socket"));
  port.Open(SerialSettings{"", 4800, 1});
  int server = listener.Accept();
  ASSERT_GE(server, 0);
  std::string flood;
  for (int i = 0; i < 10000; ++i) flood += static_cast<char>('a' + i % 26);
  WriteAll(server, flood);
  ASSERT_TRUE(WaitFor(port, [&] { port.Waiting(); return port.DroppedInput() == 10000 - InputBuffer::kDefaultCapacity; }));
  EXPECT_EQ(port.Waiting(), InputBuffer::kDefaultCapacity);
  EXPECT_EQ(port.Read(InputBuffer::kDefaultCapacity), flood.substr(10000 - InputBuffer::kDefaultCapacity));
  ::close(server);
}

// Output the server does not take at once stays queued, and the wait then
// watches for room to write too; that room sends it from inside the wait,
// which goes on (only input, a hang-up or a loss is for the program).
TEST_F(NetSerialTest, QueuedOutputIsSentInsideTheWait) {
  const int small = 4096;
  Listener listener(true, 4, small);
  NetSerialPort port = Port(listener.Url("socket"));
  port.Open(SerialSettings{"", 4800, 1});
  int server = listener.Accept();
  ASSERT_GE(server, 0);
  ASSERT_EQ(Watched(port).size(), 1u);
  ::setsockopt(Watched(port)[0].fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  EXPECT_FALSE(Watched(port)[0].write) << "nothing queued: not watched for room to write";

  const std::string big(48 * 1024, 'x');  // below the limit of what may be queued
  port.Write(big);
  ASSERT_TRUE(Watched(port)[0].write) << "the server's buffers took it all at once";

  std::string got;
  for (int round = 0; round < 1000 && Watched(port)[0].write; ++round) {
    got += ReadUntil(server, [&](const std::string& g) { return !g.empty(); }, 100);
    WatchedFd room = Watched(port)[0];
    room.writable = true;
    EXPECT_FALSE(port.FdsReady({&room, 1})) << "sending queued output woke the program";
  }
  EXPECT_FALSE(Watched(port)[0].write);
  got += ReadUntil(server, [&](const std::string& g) { return got.size() + g.size() >= big.size(); });
  EXPECT_EQ(got, big);

  WriteAll(server, "IF;");
  WatchedFd input = Watched(port)[0];
  input.readable = true;
  EXPECT_TRUE(port.FdsReady({&input, 1})) << "input is for the program";
  EXPECT_TRUE(WaitFor(port, [&] { return port.Waiting() == 3; }));
  ::close(server);
}

// The real clock, counting the waits.
class CountingClock : public SystemClock {
 public:
  void WaitUntil(std::int64_t deadlineMs) override {
    ++waits;
    SystemClock::WaitUntil(deadlineMs);
  }
  int waits = 0;
};

// Output the server has suspended cannot go out, so room to write is no
// reason to wake: Close lingers in one quiet wait, not a loop of them.
TEST(NetSerialSuspendTest, SuspendedOutputIsNotWatchedForRoomToWrite) {
  using namespace rfc2217;
  Listener listener;
  ScriptedServer server(listener, Bytes({kIac, kDo, kComPortOption}),
                        Subnegotiation(101, Bytes({0, 0, 0x12, 0xC0})) + Subnegotiation(102, "\x08") +
                            Subnegotiation(103, "\x01") + Subnegotiation(104, "\x01"));
  CountingClock clock;
  std::string error;
  NetSerialPort port(clock, *ParseDeviceAddress(listener.Url("rfc2217"), error));
  port.Open(SerialSettings{"", 4800, 1});
  const int fd = server.connection();
  ASSERT_GE(fd, 0);
  WriteAll(fd, Subnegotiation(kServerOffset + kFlowControlSuspend, "") + "x");
  for (int i = 0; i < 300 && port.Waiting() == 0; ++i) ::poll(nullptr, 0, 10);
  ASSERT_EQ(port.Waiting(), 1u) << "the suspension has come";

  port.Write("IF;");
  ASSERT_EQ(Watched(port).size(), 1u);
  EXPECT_FALSE(Watched(port)[0].write) << "queued, but suspended";
  clock.waits = 0;
  port.Close();
  EXPECT_LE(clock.waits, 5) << "Close lingered in a busy loop";
}

// A line written just before closing while the server holds output back:
// Close waits for it, and sends it once the server lets output go again.
TEST(NetSerialSuspendTest, CloseSendsOutputTheServerReleasesMeanwhile) {
  using namespace rfc2217;
  Listener listener;
  ScriptedServer server(listener, Bytes({kIac, kDo, kComPortOption}),
                        Subnegotiation(101, Bytes({0, 0, 0x12, 0xC0})) + Subnegotiation(102, "\x08") +
                            Subnegotiation(103, "\x01") + Subnegotiation(104, "\x01"));
  SystemClock clock;
  std::string error;
  NetSerialPort port(clock, *ParseDeviceAddress(listener.Url("rfc2217"), error));
  port.Open(SerialSettings{"", 4800, 2});
  const int fd = server.connection();
  ASSERT_GE(fd, 0);
  WriteAll(fd, Subnegotiation(kServerOffset + kFlowControlSuspend, "") + "x");
  for (int i = 0; i < 300 && port.Waiting() == 0; ++i) ::poll(nullptr, 0, 10);
  ASSERT_EQ(port.Waiting(), 1u) << "the suspension has come";

  port.Write("RX;\r");
  std::thread resume([fd] {
    ::poll(nullptr, 0, 15);
    WriteAll(fd, Subnegotiation(kServerOffset + kFlowControlResume, ""));
  });
  port.Close();
  resume.join();
  const std::string got = ReadUntil(fd, [](const std::string& g) { return g.find("RX;\r") != std::string::npos; });
  EXPECT_NE(got.find("RX;\r"), std::string::npos);
}

}  // namespace
}  // namespace common
