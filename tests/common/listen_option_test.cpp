// "--listen [HOST:]PORT": the address forms, the option on the command line,
// and binding it (loopback by default; a busy port named in one line).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>
#include <vector>

#include "common/app.h"
#include "common/listen_address.h"
#include "common/tcp_listener.h"
#include "tests/common/parse_args.h"

namespace common {
namespace {

TEST(ListenAddress, Forms) {
  struct Row {
    const char* text;
    const char* host;
    int port;
  } rows[] = {
      {"4532", "127.0.0.1", 4532},      {"0", "127.0.0.1", 0},
      {"localhost:4532", "localhost", 4532},
      {"192.168.1.7:4533", "192.168.1.7", 4533},
      {"0.0.0.0:4532", "0.0.0.0", 4532}, {"[::1]:4532", "::1", 4532},
      {"[::]:65535", "::", 65535},
  };
  for (const Row& row : rows) {
    std::string error;
    const auto a = ParseListenAddress(row.text, error);
    ASSERT_TRUE(a.has_value()) << row.text << ": " << error;
    EXPECT_EQ(a->host, row.host) << row.text;
    EXPECT_EQ(a->port, row.port) << row.text;
  }
}

TEST(ListenAddress, MalformedTextsSayWhy) {
  struct Row {
    const char* text;
    const char* error;
  } rows[] = {
      {"", "the port must be a number from 0 to 65535"},
      {"65536", "the port must be a number from 0 to 65535"},
      {"-1", "the port must be a number from 0 to 65535"},
      {"45x2", "the port must be a number from 0 to 65535"},
      {"localhost:", "the port is missing, e.g. localhost:4532"},
      {"127.0.0.1", "the port is missing, e.g. 127.0.0.1:4532"},
      {"radio.local", "the port is missing, e.g. radio.local:4532"},
      {"[::1]:", "the port is missing, e.g. [::1]:4532"},
      {":4532", "the address before ':' is empty"},
      {"::1:4532", "an IPv6 address goes in brackets, e.g. [::1]:4532"},
      {"[::1]4532", "expected [IPV6-ADDRESS]:PORT, e.g. [::1]:4532"},
      {"[::1", "expected [IPV6-ADDRESS]:PORT, e.g. [::1]:4532"},
      {"[]:4532", "the address in brackets is empty"},
  };
  for (const Row& row : rows) {
    std::string error;
    EXPECT_FALSE(ParseListenAddress(row.text, error).has_value()) << row.text;
    EXPECT_EQ(error, row.error) << row.text;
  }
}

const AppInfo kServing{"vantrel", "Operates a Kenwood TS-440S.", "/dev/ttyS0", false, true};
const AppInfo kNotServing{"vantrel", "Operates a Kenwood TS-440S.", "/dev/ttyS0", false, false};

std::optional<int> Parse(const AppInfo& info, std::vector<std::string> args, AppOptions& out,
                         std::string& err) {
  testing::ParsedArgs p = testing::ParseArgs(info, std::move(args));
  out = std::move(p.options);
  err = std::move(p.err);
  return p.code;
}

TEST(ListenOption, OnTheCommandLine) {
  AppOptions o;
  std::string err;
  EXPECT_FALSE(Parse(kServing, {"--listen", "4532", "--sim"}, o, err).has_value()) << err;
  ASSERT_TRUE(o.listen.has_value());
  EXPECT_EQ(*o.listen, (ListenAddress{"127.0.0.1", 4532}));
  EXPECT_TRUE(o.sim);

  AppOptions o2;
  EXPECT_FALSE(Parse(kServing, {"--listen=[::1]:4533"}, o2, err).has_value()) << err;
  EXPECT_EQ(*o2.listen, (ListenAddress{"::1", 4533}));

  AppOptions o3;
  EXPECT_FALSE(Parse(kServing, {}, o3, err).has_value());
  EXPECT_FALSE(o3.listen.has_value());
}

TEST(ListenOption, BadValuesAndProgramsWithoutAServer) {
  struct Row {
    const AppInfo* info;
    std::vector<std::string> args;
    std::string firstLine;
  } rows[] = {
      {&kServing, {"--listen"}, "vantrel: option --listen needs [HOST:]PORT"},
      {&kServing, {"--listen", "127.0.0.1"},
       "vantrel: option --listen 127.0.0.1: the port is missing, e.g. 127.0.0.1:4532"},
      {&kServing, {"--listen", "99999"},
       "vantrel: option --listen 99999: the port must be a number from 0 to 65535"},
      {&kServing, {"--listen=::1:4532"},
       "vantrel: option --listen ::1:4532: an IPv6 address goes in brackets, e.g. [::1]:4532"},
      {&kNotServing, {"--listen", "4532"}, "vantrel: unknown option --listen"},
  };
  for (const Row& row : rows) {
    AppOptions o;
    std::string err;
    EXPECT_EQ(Parse(*row.info, row.args, o, err), 2) << row.firstLine;
    EXPECT_EQ(err.substr(0, err.find('\n')), row.firstLine);
  }
}

TEST(ListenOption, BindsLoopbackAndNamesABusyPortInOneLine) {
  AppOptions opts;
  opts.programName = "vantrel";
  opts.listen = ListenAddress{"127.0.0.1", 0};
  std::optional<TcpListener> first;
  // The port the kernel chose is said before the terminal is taken.
  ::testing::internal::CaptureStderr();
  ASSERT_FALSE(OpenListener(opts, first).has_value());
  const std::string said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(first.has_value());
  const int port = first->address().port;
  EXPECT_GT(port, 0);
  EXPECT_EQ(said, "vantrel: listening on 127.0.0.1 port " + std::to_string(port) + "\n");
  sockaddr_in bound{};
  socklen_t length = sizeof bound;
  ASSERT_EQ(::getsockname(first->fd(), reinterpret_cast<sockaddr*>(&bound), &length), 0);
  EXPECT_EQ(ntohl(bound.sin_addr.s_addr), INADDR_LOOPBACK);

  opts.listen->port = port;
  std::optional<TcpListener> second;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(OpenListener(opts, second), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "vantrel: cannot listen on 127.0.0.1 port " + std::to_string(port) +
                ": Address already in use\n");
  EXPECT_FALSE(second.has_value());

  AppOptions none;
  EXPECT_FALSE(OpenListener(none, second).has_value());
  EXPECT_FALSE(second.has_value());
}

}  // namespace
}  // namespace common
