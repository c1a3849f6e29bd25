// The server's guards against who and what connects: hosts outside
// loopback and the allowed networks, connections that never send a line,
// and the slot kept for loopback while the network holds the others.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "common/clock.h"
#include "hamlib_net/rig_server.h"
#include "tests/e2e/support/loopback_client.h"
#include "tests/hamlib_net/serving_fixture.h"

namespace hamlib_net {
namespace {

using e2e::LoopbackClient;

// An IPv4 address of this host that is not loopback, or "".
std::string OwnNetworkAddress() {
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return "";
  std::string found;
  for (ifaddrs* i = list; i != nullptr && found.empty(); i = i->ifa_next) {
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    const in_addr a = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr;
    if ((ntohl(a.s_addr) >> 24) == 127) continue;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &a, text, sizeof text);
    found = text;
  }
  ::freeifaddrs(list);
  return found;
}

// A client that connects to this host's network address, and so comes from
// it rather than from loopback.
class NetworkClient {
 public:
  NetworkClient(const std::string& address, int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
  }
  ~NetworkClient() { ::close(fd_); }
  bool Send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }
  // What has come, and whether the server closed.
  std::string Read(bool& closed) {
    std::string got;
    closed = false;
    pollfd p{fd_, POLLIN, 0};
    while (::poll(&p, 1, 0) > 0) {
      char buffer[256];
      const ssize_t n = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n <= 0) {
        closed = true;
        break;
      }
      got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }
  bool connected() const { return connected_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

class RigServerGuardTest : public testing::ServingFixture {
 protected:
  // Serves until the client has its answer or was closed (3 s at most).
  std::string Served(NetworkClient& client, bool& closed) {
    std::string got;
    for (int i = 0; i < 300 && got.find('\n') == std::string::npos; ++i) {
      Serve(10);
      got += client.Read(closed);
      if (closed) break;
    }
    return got;
  }
  std::string Served(LoopbackClient& client) {
    std::string got;
    for (int i = 0; i < 300 && got.find('\n') == std::string::npos; ++i) {
      Serve(10);
      got += client.Read(100, 0);
    }
    return got;
  }
};

TEST_F(RigServerGuardTest, AHostOutsideTheAllowedNetworksIsClosedOnAccept) {
  const std::string own = OwnNetworkAddress();
  if (own.empty()) GTEST_SKIP() << "this host has no IPv4 address besides loopback";
  std::string error;
  for (const bool allowed : {false, true}) {
    RigServerOptions options;
    if (allowed) options.allow.push_back(*common::ParseIpNetwork(own + "/32", error));
    Start(options, "0.0.0.0");
    NetworkClient far(own, port_);
    ASSERT_TRUE(far.connected());
    far.Send("f\n");
    bool closed = false;
    EXPECT_EQ(Served(far, closed), allowed ? "14195000\n" : "") << own;
    EXPECT_EQ(closed, !allowed);
    EXPECT_EQ(server_->counts().notAllowed, allowed ? 0u : 1u);
    EXPECT_EQ(server_->TakeNotices().size(), allowed ? 0u : 1u);
    // Loopback is served either way.
    LoopbackClient near(port_);
    near.Send("f\n");
    EXPECT_EQ(Served(near), "14195000\n");
  }
}

TEST_F(RigServerGuardTest, ConnectionsThatSendNoLineAreClosedAndFreeTheirSlots) {
  RigServerOptions options;
  options.maxClients = 4;
  options.firstLineTimeoutMs = 400;
  Start(options);
  LoopbackClient talker(port_);
  talker.Send("f\n");
  EXPECT_EQ(Served(talker), "14195000\n");
  std::vector<std::unique_ptr<LoopbackClient>> silent;
  for (int i = 0; i < 3; ++i) silent.push_back(std::make_unique<LoopbackClient>(port_));
  silent[2]->Send("f");  // half a line is no line
  Serve(50);
  EXPECT_EQ(server_->ClientCount(), 4u);
  // Every slot is taken until the silent ones have had their time.
  {
    LoopbackClient locked(port_);
    bool closed = false;
    Serve(50);
    EXPECT_EQ(locked.Read(1, 200, &closed), "");
    EXPECT_TRUE(closed);
  }
  for (int i = 0; i < 100 && server_->ClientCount() > 1; ++i) Serve(10);
  EXPECT_EQ(server_->ClientCount(), 1u);  // the client that spoke stays
  EXPECT_EQ(server_->counts().silent, 3u);
  for (auto& c : silent) {
    bool closed = false;
    c->Read(1, 0, &closed);
    EXPECT_TRUE(closed);
  }
  LoopbackClient later(port_);
  later.Send("f\n");
  EXPECT_EQ(Served(later), "14195000\n");
  talker.Send("f\n");
  EXPECT_EQ(Served(talker), "14195000\n");
}

TEST_F(RigServerGuardTest, TheLastSlotIsKeptForLoopback) {
  const std::string own = OwnNetworkAddress();
  if (own.empty()) GTEST_SKIP() << "this host has no IPv4 address besides loopback";
  std::string error;
  RigServerOptions options;
  options.maxClients = 3;
  options.allow.push_back(*common::ParseIpNetwork(own + "/32", error));
  Start(options, "0.0.0.0");
  std::vector<std::unique_ptr<NetworkClient>> far;
  for (int i = 0; i < 3; ++i) far.push_back(std::make_unique<NetworkClient>(own, port_));
  bool closed = false;
  for (int i = 0; i < 3; ++i) {
    far[i]->Send("f\n");
    EXPECT_EQ(Served(*far[i], closed), i < 2 ? "14195000\n" : "") << i;
    EXPECT_EQ(closed, i == 2) << i;
  }
  LoopbackClient near(port_);
  near.Send("f\n");
  EXPECT_EQ(Served(near), "14195000\n");
  EXPECT_EQ(server_->ClientCount(), 3u);
}

}  // namespace
}  // namespace hamlib_net
