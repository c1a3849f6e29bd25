#include "common/device_address.h"

#include <gtest/gtest.h>

#include "common/app.h"

namespace common {
namespace {

using Kind = DeviceAddress::Kind;

TEST(DeviceAddressTest, AcceptedForms) {
  struct Case {
    std::string text;
    Kind kind;
    std::string pathOrHost;
    int port;
  } cases[] = {
      {"/dev/ttyUSB0", Kind::kLocal, "/dev/ttyUSB0", 0},
      {"ttyS1", Kind::kLocal, "ttyS1", 0},
      {"/tmp/odd:name", Kind::kLocal, "/tmp/odd:name", 0},
      {"socket://shack.local:7000", Kind::kRawTcp, "shack.local", 7000},
      {"socket://192.168.1.20:4001", Kind::kRawTcp, "192.168.1.20", 4001},
      {"rfc2217://radio-pi:2217", Kind::kRfc2217, "radio-pi", 2217},
      {"rfc2217://[::1]:65535", Kind::kRfc2217, "::1", 65535},
      {"rfc2217://[fe80::1%eth0]:1", Kind::kRfc2217, "fe80::1%eth0", 1},
      {"RFC2217://Shack:7001", Kind::kRfc2217, "Shack", 7001},
  };
  for (const auto& c : cases) {
    std::string error;
    auto a = ParseDeviceAddress(c.text, error);
    ASSERT_TRUE(a.has_value()) << c.text << ": " << error;
    EXPECT_EQ(a->kind, c.kind) << c.text;
    EXPECT_EQ(a->kind == Kind::kLocal ? a->path : a->host, c.pathOrHost) << c.text;
    EXPECT_EQ(a->port, c.port) << c.text;
    EXPECT_EQ(a->text, c.text);
    EXPECT_EQ(a->IsNetwork(), c.kind != Kind::kLocal);
  }
}

TEST(DeviceAddressTest, RefusedFormsSayWhy) {
  struct Case {
    std::string text;
    std::string reason;
  } cases[] = {
      {"tcp://shack:7000", "unknown address form; use a device path, socket://HOST:PORT or rfc2217://HOST:PORT"},
      {"telnet://shack:23", "unknown address form"},
      {"://shack:1", "unknown address form"},
      {"socket://shack", "no port; the form is socket://HOST:PORT"},
      {"socket://:7000", "no host"},
      {"socket://shack:", "\"\" is not a port number (1-65535)"},
      {"socket://shack:0", "\"0\" is not a port number"},
      {"socket://shack:65536", "\"65536\" is not a port number"},
      {"socket://shack:70x0", "\"70x0\" is not a port number"},
      {"socket://shack:7000/", "\"7000/\" is not a port number"},
      {"rfc2217://shack:7000?logging=debug", "is not a port number"},
      {"rfc2217://::1:7000", "an IPv6 address goes in brackets: rfc2217://[ADDRESS]:PORT"},
      {"rfc2217://[::1:7000", "without \"]\""},
      {"rfc2217://[shack]:7000", "\"shack\" is not an IPv6 address"},
      {"rfc2217://[::1]7000", "no port"},
      {"rfc2217://sh ack:7000", "\"sh ack\" is not a host name"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseDeviceAddress(c.text, error).has_value()) << c.text;
    EXPECT_EQ(error.rfind(c.text + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
  }
}

TEST(DeviceAddressTest, CommandLineRefusesAnUnknownFormWithTwo) {
  const AppInfo info{"vantrel", "", "/dev/ttyS0", false};
  std::string arg0 = "vantrel", arg1 = "--device=ftp://shack:21";
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  AppOptions options;
  ::testing::internal::CaptureStderr();
  auto code = ParseCommandLine(2, argv, info, options);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 2);
  EXPECT_EQ(err.substr(0, err.find('\n')),
            "vantrel: --device ftp://shack:21: unknown address form; use a device path, "
            "socket://HOST:PORT or rfc2217://HOST:PORT");
  EXPECT_EQ(err.substr(err.find('\n') + 1), "Try 'vantrel --help'.\n");
}

}  // namespace
}  // namespace common
