// Who may connect to a server: the networks of "--allow", loopback always,
// and a listening address that is not loopback refused without them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/app.h"
#include "common/peer_address.h"
#include "common/tcp_listener.h"
#include "tests/common/parse_args.h"

namespace common {
namespace {

IpAddress Ip(const char* text) {
  const std::optional<IpAddress> a = ParseIpAddress(text);
  EXPECT_TRUE(a.has_value()) << text;
  return a.value_or(IpAddress{});
}

TEST(AllowedNetworks, WhoIsInside) {
  struct Row {
    const char* network;
    const char* address;
    bool inside;
  } rows[] = {
      {"192.168.1.0/24", "192.168.1.77", true},  {"192.168.1.0/24", "192.168.2.1", false},
      {"192.168.1.5", "192.168.1.5", true},      {"192.168.1.5", "192.168.1.6", false},
      {"10.0.0.0/9", "10.127.255.255", true},    {"10.0.0.0/9", "10.128.0.0", false},
      {"0.0.0.0/0", "203.0.113.9", true},        {"0.0.0.0/0", "2001:db8::1", false},
      {"fd00::/8", "fd12:3456::1", true},        {"fd00::/8", "fe80::1", false},
      {"2001:db8::/127", "2001:db8::1", true},   {"2001:db8::/128", "2001:db8::1", false},
      {"::ffff:192.0.2.0/120", "192.0.2.4", true},  // mapped form: the same network
  };
  for (const Row& row : rows) {
    std::string error;
    const std::optional<IpNetwork> n = ParseIpNetwork(row.network, error);
    ASSERT_TRUE(n.has_value()) << row.network << ": " << error;
    EXPECT_EQ(n->Contains(Ip(row.address)), row.inside) << row.network << " " << row.address;
  }
  // Loopback needs no --allow; nothing else gets in without one.
  EXPECT_TRUE(PeerAllowed(Ip("127.0.0.1"), {}));
  EXPECT_TRUE(PeerAllowed(Ip("127.3.2.1"), {}));
  EXPECT_TRUE(PeerAllowed(Ip("::1"), {}));
  EXPECT_TRUE(PeerAllowed(Ip("::ffff:127.0.0.1"), {}));
  EXPECT_FALSE(PeerAllowed(Ip("192.168.1.2"), {}));
  EXPECT_FALSE(PeerAllowed(Ip("::"), {}));
  EXPECT_EQ(Ip("192.168.1.2").ToString(), "192.168.1.2");
  EXPECT_EQ(Ip("fd00::2").ToString(), "fd00::2");
}

TEST(AllowedNetworks, MalformedNetworksSayWhy) {
  const char* const kAddress = "expected NETWORK/PREFIX with a numeric address, e.g. 192.168.1.0/24 or fd00::/8";
  struct Row {
    const char* text;
    std::string error;
  } rows[] = {
      {"", kAddress},
      {"lan/24", kAddress},
      {"192.168.1/24", kAddress},
      {"192.168.1.0/33", "the prefix must be a number from 0 to 32"},
      {"192.168.1.0/", "the prefix must be a number from 0 to 32"},
      {"192.168.1.0/-1", "the prefix must be a number from 0 to 32"},
      {"fd00::/129", "the prefix must be a number from 0 to 128"},
      {"fd00::/8x", "the prefix must be a number from 0 to 128"},
  };
  for (const Row& row : rows) {
    std::string error;
    EXPECT_FALSE(ParseIpNetwork(row.text, error).has_value()) << row.text;
    EXPECT_EQ(error, row.error) << row.text;
  }
}

std::optional<int> Parse(std::vector<std::string> args, AppOptions& out, std::string& err) {
  const AppInfo info{"vantrel", "Operates a Kenwood TS-440S.", "/dev/ttyS0", false, true};
  testing::ParsedArgs p = testing::ParseArgs(info, std::move(args));
  out = std::move(p.options);
  err = std::move(p.err);
  return p.code;
}

TEST(AllowOption, RepeatableAndCheckedOnTheCommandLine) {
  AppOptions o;
  std::string err;
  EXPECT_FALSE(Parse({"--listen", "0.0.0.0:4532", "--allow", "192.168.1.0/24", "--allow=fd00::/8"}, o, err))
      << err;
  ASSERT_EQ(o.allow.size(), 2u);
  EXPECT_TRUE(o.allow[0].Contains(Ip("192.168.1.9")));
  EXPECT_TRUE(o.allow[1].Contains(Ip("fd00::9")));

  AppOptions bad;
  EXPECT_EQ(Parse({"--allow", "192.168.1.0/40"}, bad, err), 2);
  EXPECT_EQ(err.substr(0, err.find('\n')),
            "vantrel: option --allow 192.168.1.0/40: the prefix must be a number from 0 to 32");
  EXPECT_EQ(Parse({"--allow"}, bad, err), 2);
  EXPECT_EQ(err.substr(0, err.find('\n')), "vantrel: option --allow needs NETWORK/PREFIX");
}

TEST(AllowOption, AnAddressThatIsNotLoopbackNeedsIt) {
  AppOptions opts;
  opts.programName = "vantrel";
  opts.listen = ListenAddress{"0.0.0.0", 0};
  std::optional<TcpListener> listener;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(OpenListener(opts, listener), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "vantrel: will not listen on 0.0.0.0 port 0: it is not a loopback address; name the "
            "clients' network with --allow NETWORK/PREFIX\n");
  EXPECT_FALSE(listener.has_value());

  std::string error;
  opts.allow.push_back(*ParseIpNetwork("192.168.1.0/24", error));
  EXPECT_FALSE(OpenListener(opts, listener).has_value());
  ASSERT_TRUE(listener.has_value());
  EXPECT_FALSE(listener->OnLoopback());

  // Loopback in either family needs no --allow.
  for (const char* host : {"127.0.0.1", "localhost"}) {
    AppOptions local;
    local.listen = ListenAddress{host, 0};
    std::optional<TcpListener> l;
    EXPECT_FALSE(OpenListener(local, l).has_value()) << host;
    ASSERT_TRUE(l.has_value()) << host;
    EXPECT_TRUE(l->OnLoopback()) << host;
  }
}

}  // namespace
}  // namespace common
