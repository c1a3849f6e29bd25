// The server inside a program's waits, on real loopback sockets: queries
// answered without ending the wait, sets handed to the host, PTT safety,
// time-outs and the limits on clients.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/clock.h"
#include "hamlib_net/rig_server.h"
#include "tests/common/temp_dir.h"
#include "tests/hamlib_net/serving_fixture.h"
#include "tests/e2e/support/loopback_client.h"

namespace hamlib_net {
namespace {

using e2e::LoopbackClient;

class RigServerTest : public testing::ServingFixture {
 protected:
  // Serves until `client` has received `expected` bytes (or 3 s passed).
  std::string Answer(LoopbackClient& client, std::size_t expected) {
    std::string got;
    for (int i = 0; i < 300 && got.size() < expected; ++i) {
      Serve(10);
      got += client.Read(expected - got.size(), 0);
    }
    return got;
  }
  bool ServeUntil(const std::function<bool()>& condition) {
    for (int i = 0; i < 300 && !condition(); ++i) Serve(10);
    return condition();
  }
  // The program's model shows the transmitter on or off.
  void ShowTransmitting(bool on) {
    RadioSnapshot r = server_->radio();
    r.transmitting = on;
    server_->Publish(r);
  }
  std::vector<std::string> CarryOut(RigError result = RigError::kOk) {
    std::vector<std::string> done;
    server_->CarryOutRequests([&](const SetRequest& r) {
      done.push_back(Describe(r));
      return result;
    });
    return done;
  }
};

TEST_F(RigServerTest, QueriesAreServedWithoutEndingTheProgramsWait) {
  Start();
  std::int64_t start = clock_.NowMs();
  clock_.WaitUntil(start + 60);  // no client: the wait lasts to its deadline
  EXPECT_GE(clock_.NowMs() - start, 60);

  LoopbackClient c(port_);
  ASSERT_TRUE(c.connected());
  c.Send("f\n");
  start = clock_.NowMs();
  clock_.WaitUntil(start + 150);
  EXPECT_GE(clock_.NowMs() - start, 150);  // connected and answered inside the wait
  EXPECT_EQ(c.Read(9, 0), "14195000\n");
  EXPECT_EQ(server_->ClientCount(), 1u);
}

TEST_F(RigServerTest, ASetEndsTheWaitAndIsAnsweredOnceCarriedOut) {
  Start();
  LoopbackClient setter(port_), asker(port_);
  Serve(20);
  setter.Send("F 14074000\nf\n");
  const std::int64_t start = clock_.NowMs();
  clock_.WaitUntil(start + 10'000);
  EXPECT_LT(clock_.NowMs() - start, 5'000);
  ASSERT_TRUE(server_->HasRequest());

  // While the host has not got round to it, others are answered; the setter waits.
  asker.Send("+f\n");
  EXPECT_EQ(Answer(asker, 37), "get_freq:\nFrequency: 14195000\nRPRT 0\n");
  EXPECT_EQ(setter.Read(1, 0), "");

  RadioSnapshot moved = server_->radio();
  moved.vfoA.hz = 14'074'000;
  EXPECT_EQ(CarryOut(), std::vector<std::string>{"F 14074000"});
  server_->Publish(moved);
  EXPECT_EQ(Answer(setter, 16), "RPRT 0\n14195000\n");  // "f" ran before the new report
  setter.Send("f\n");
  EXPECT_EQ(Answer(setter, 9), "14074000\n");
}

TEST_F(RigServerTest, AKeyingClientThatGoesIsUnkeyed) {
  Start();
  {
    LoopbackClient keyer(port_);
    keyer.Send("T 1\n");
    ASSERT_TRUE(ServeUntil([&] { return server_->HasRequest(); }));
    EXPECT_EQ(CarryOut(), std::vector<std::string>{"T 1"});
    EXPECT_TRUE(server_->KeyedByClient());
    EXPECT_EQ(Answer(keyer, 7), "RPRT 0\n");
  }
  ASSERT_TRUE(ServeUntil([&] { return server_->HasRequest(); }));
  EXPECT_TRUE(server_->KeyedByClient());  // until the unkey is carried out
  EXPECT_EQ(CarryOut(), std::vector<std::string>{"T 0"});
  EXPECT_FALSE(server_->KeyedByClient());

  // Keyed and unkeyed by the client itself: nothing is owed at its end.
  {
    LoopbackClient c(port_);
    c.Send("T 1\nT 0\n");
    ASSERT_TRUE(ServeUntil([&] { return server_->HasRequest(); }));
    EXPECT_EQ(CarryOut(), (std::vector<std::string>{"T 1", "T 0"}));
    EXPECT_EQ(Answer(c, 14), "RPRT 0\nRPRT 0\n");
  }
  ASSERT_TRUE(ServeUntil([&] { return server_->ClientCount() == 0; }));
  EXPECT_FALSE(server_->HasRequest());
  EXPECT_FALSE(server_->KeyedByClient());
}

TEST_F(RigServerTest, AFailedUnkeyIsStillOwedAtExit) {
  Start();
  {
    LoopbackClient keyer(port_);
    keyer.Send("T 1\n");
    ASSERT_TRUE(ServeUntil([&] { return server_->HasRequest(); }));
    CarryOut();
  }
  ASSERT_TRUE(ServeUntil([&] { return server_->HasRequest(); }));
  EXPECT_EQ(CarryOut(RigError::kIo), std::vector<std::string>{"T 0"});
  EXPECT_TRUE(server_->KeyedByClient());
}

TEST_F(RigServerTest, WhatAClientThatBrokeOffAskedForIsNotCarriedOut) {
  Start();
  LoopbackClient c(port_);
  c.Send("T 1\n");
  ASSERT_TRUE(ServeUntil([&] { return server_->HasRequest(); }));
  c.Reset();
  ASSERT_TRUE(ServeUntil([&] { return server_->ClientCount() == 0; }));
  EXPECT_FALSE(server_->HasRequest());
  EXPECT_TRUE(CarryOut().empty());
  EXPECT_FALSE(server_->KeyedByClient());
}

TEST_F(RigServerTest, ASetTheHostDoesNotCarryOutInTimeIsAnsweredTimeOut) {
  RigServerOptions options;
  options.setTimeoutMs = 150;
  Start(options);
  LoopbackClient c(port_);
  c.Send("F 14074000\n");
  EXPECT_EQ(Answer(c, 8), "RPRT -5\n");
  EXPECT_FALSE(server_->HasRequest());  // withdrawn: the host never sees it

  // Looked at but left waiting: withdrawn all the same.
  c.Send("F 14075000\n");
  ASSERT_TRUE(ServeUntil([&] { return server_->HasRequest(); }));
  const SetRequest* peeked = server_->PeekRequest();
  ASSERT_NE(peeked, nullptr);
  EXPECT_TRUE(std::holds_alternative<SetFrequency>(*peeked));
  EXPECT_EQ(Answer(c, 8), "RPRT -5\n");
  EXPECT_EQ(server_->PeekRequest(), nullptr);
  EXPECT_FALSE(server_->TakeRequest().has_value());

  // Taken but finished late: one answer only, and a late keying still counts.
  c.Send("T 1\nf\n");
  ASSERT_TRUE(ServeUntil([&] { return server_->HasRequest(); }));
  const auto taken = server_->TakeRequest();
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(Answer(c, 17), "RPRT -5\n14195000\n");
  server_->Finish(taken->id, RigError::kOk);
  Serve(20);
  EXPECT_EQ(c.Read(1, 0), "");
  EXPECT_TRUE(server_->KeyedByClient());
}

TEST_F(RigServerTest, EightClientsAtOnceAndNoMoreThanTheLimit) {
  RigServerOptions options;
  options.maxClients = 8;
  Start(options);
  std::vector<std::unique_ptr<LoopbackClient>> clients;
  for (int i = 0; i < 9; ++i) clients.push_back(std::make_unique<LoopbackClient>(port_));
  Serve(50);
  for (auto& c : clients) c->Send("f\n");
  Serve(50);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Answer(*clients[i], 9), "14195000\n") << i;
  bool closed = false;
  EXPECT_EQ(clients[8]->Read(1, 1000, &closed), "");
  EXPECT_TRUE(closed);
  EXPECT_EQ(server_->ClientCount(), 8u);
}

TEST_F(RigServerTest, AClientThatStopsReadingIsCutOffAndOthersGoOn) {
  Start();
  LoopbackClient stalled(port_, 4096), other(port_);
  ASSERT_TRUE(ServeUntil([&] { return server_->ClientCount() == 2; }));
  std::string lines;
  for (int i = 0; i < 300; ++i) lines += "\\dump_state\n";
  for (int round = 0; round < 20 && server_->ClientCount() == 2; ++round) {
    ASSERT_TRUE(stalled.Send(lines) || server_->ClientCount() == 1);
    Serve(20);
  }
  ASSERT_TRUE(ServeUntil([&] { return server_->ClientCount() == 1; }));
  other.Send("f\n");
  EXPECT_EQ(Answer(other, 9), "14195000\n");
}

TEST_F(RigServerTest, AnHttpConnectionIsClosedUnansweredAndSaidOnce) {
  Start();
  for (int i = 0; i < 2; ++i) {
    LoopbackClient page(port_);
    page.Send("POST / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4\r\n\r\nT 1\n");
    bool closed = false;
    std::string got;
    for (int n = 0; n < 300 && !closed; ++n) {
      Serve(10);
      got += page.Read(64, 0, &closed);
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(got, "");
  }
  EXPECT_FALSE(server_->HasRequest());
  EXPECT_FALSE(server_->KeyedByClient());
  EXPECT_EQ(server_->counts().httpRefused, 2u);
  EXPECT_EQ(server_->TakeNotices().size(), 1u);
  EXPECT_TRUE(server_->TakeNotices().empty());
}

TEST_F(RigServerTest, AKeyingWithoutANewT1EndsAtTheTimeOut) {
  RigServerOptions options;
  options.txTimeoutMs = 300;
  Start(options);
  LoopbackClient keyer(port_);
  keyer.Send("T 1\n");
  ASSERT_TRUE(ServeUntil([&] { return server_->HasRequest(); }));
  EXPECT_EQ(CarryOut(), std::vector<std::string>{"T 1"});
  ShowTransmitting(true);
  EXPECT_EQ(Answer(keyer, 7), "RPRT 0\n");
  // A new "T 1" before the time-out starts it again.
  Serve(200);
  keyer.Send("T 1\n");
  ASSERT_TRUE(ServeUntil([&] { return server_->HasRequest(); }));
  const std::int64_t rekeyed = clock_.NowMs();
  EXPECT_EQ(CarryOut(), std::vector<std::string>{"T 1"});
  EXPECT_EQ(Answer(keyer, 7), "RPRT 0\n");
  // The wait ends for the time-out itself: the unkey is the server's own.
  ASSERT_TRUE(ServeUntil([&] { return server_->HasRequest(); }));
  EXPECT_GE(clock_.NowMs() - rekeyed, 300);
  EXPECT_EQ(server_->counts().txTimeouts, 1u);
  EXPECT_EQ(server_->TakeNotices().size(), 1u);
  // Before the unkey shows in the model, the keyer is told it is off.
  keyer.Send("t\n");
  EXPECT_EQ(Answer(keyer, 2), "0\n");
  EXPECT_EQ(CarryOut(), std::vector<std::string>{"T 0"});
  ShowTransmitting(false);
  EXPECT_FALSE(server_->KeyedByClient());
}

TEST_F(RigServerTest, NoTimeOutWhenOffOrOnceTheTransmitterWasUnkeyedElsewhere) {
  for (const bool off : {true, false}) {
    RigServerOptions options;
    options.txTimeoutMs = off ? 0 : 2500;
    Start(options);
    LoopbackClient keyer(port_);
    keyer.Send("T 1\n");
    ASSERT_TRUE(ServeUntil([&] { return server_->HasRequest(); }));
    CarryOut();
    if (!off) {
      // The operator unkeyed at the keyboard: the model shows it off.
      Serve(2100);
      server_->Publish(server_->radio());
    }
    Serve(off ? 600 : 500);
    EXPECT_FALSE(server_->HasRequest()) << off;
    EXPECT_EQ(server_->counts().txTimeouts, 0u);
  }
}

TEST_F(RigServerTest, AClientsKeyingUnkeyedAtTheKeyboardIsNoLongerTheClients) {
  Start();
  {
    LoopbackClient keyer(port_);
    keyer.Send("T 1\n");
    ASSERT_TRUE(ServeUntil([&] { return server_->HasRequest(); }));
    EXPECT_EQ(CarryOut(), std::vector<std::string>{"T 1"});
    EXPECT_EQ(Answer(keyer, 7), "RPRT 0\n");
    ShowTransmitting(true);
    // The operator unkeys at once, then keys at the keyboard.
    ShowTransmitting(false);
    EXPECT_FALSE(server_->KeyedByClient());
    ShowTransmitting(true);
  }
  // The client's end does not unkey the operator's transmission.
  ASSERT_TRUE(ServeUntil([&] { return server_->ClientCount() == 0; }));
  Serve(50);
  EXPECT_FALSE(server_->HasRequest());
  EXPECT_FALSE(server_->KeyedByClient());
}

}  // namespace
}  // namespace hamlib_net

namespace hamlib_net {
namespace {

// The lines of a trace file without their time stamps.
std::vector<std::string> TraceLines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line.size() > 24 ? line.substr(24) : line);
  return lines;
}

TEST_F(RigServerTest, TheTraceShowsEachClientsConnectCommandsAnswersAndEnd) {
  common::testing::TempDir dir;
  std::string error;
  auto trace = common::Trace::Open(dir.File("trace"), error);
  ASSERT_TRUE(trace) << error;
  RigServerOptions options;
  options.trace = trace.get();
  Start(options);
  std::string peer;
  {
    LoopbackClient c(port_);
    c.Send("f\n");
    EXPECT_EQ(Answer(c, 9), "14195000\n");
    ASSERT_TRUE(ServeUntil([&] { return !TraceLines(dir.File("trace")).empty(); }));
    const std::string first = TraceLines(dir.File("trace")).front();
    peer = first.substr(0, first.rfind(' '));
    EXPECT_EQ(first, peer + " connect");
    EXPECT_TRUE(peer.starts_with("client 127.0.0.1:")) << peer;
  }
  ASSERT_TRUE(ServeUntil([&] { return server_->ClientCount() == 0; }));
  {
    LoopbackClient c(port_);
    c.Send("q\n");
    ASSERT_TRUE(ServeUntil([&] { return TraceLines(dir.File("trace")).size() >= 8; }));
  }
  const std::vector<std::string> lines = TraceLines(dir.File("trace"));
  ASSERT_EQ(lines.size(), 8u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[1], peer + " command f\\x0A");
  EXPECT_EQ(lines[2], peer + " answer 14195000\\x0A");
  EXPECT_EQ(lines[3], peer + " disconnect: it closed the connection");
  EXPECT_TRUE(lines[4].ends_with(" connect")) << lines[4];
  EXPECT_TRUE(lines[5].ends_with(" command q\\x0A")) << lines[5];
  EXPECT_TRUE(lines[6].ends_with(" answer RPRT 0\\x0A")) << lines[6];
  EXPECT_TRUE(lines[7].ends_with(" disconnect: it quit")) << lines[7];
}

}  // namespace
}  // namespace hamlib_net
