// A RigServer on a free loopback port (or another local address), serving
// a TS-440S snapshot with VFO A on 14.195 MHz USB, for the server's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "common/clock.h"
#include "common/tcp_listener.h"
#include "hamlib_net/rig_server.h"

namespace hamlib_net::testing {

class ServingFixture : public ::testing::Test {
 protected:
  void Start(RigServerOptions options = {}, const std::string& host = "127.0.0.1") {
    std::string error;
    auto listener = common::TcpListener::Open({host, 0}, error);
    ASSERT_TRUE(listener.has_value()) << error;
    port_ = listener->address().port;
    server_ = std::make_unique<RigServer>(clock_, std::move(*listener), Ts440sCaps(), options);
    RadioSnapshot r;
    r.statusKnown = true;
    r.vfoA = {14'195'000, Mode::kUsb};
    server_->Publish(r);
  }
  // Lets the server work for ms (as the program's waits would).
  void Serve(int ms) {
    const std::int64_t until = clock_.NowMs() + ms;
    while (clock_.NowMs() < until) clock_.WaitUntil(until);
  }

  common::SystemClock clock_;
  std::unique_ptr<RigServer> server_;
  int port_ = 0;
};

}  // namespace hamlib_net::testing
