// A client's input cut into lines within the limits, its answers in order
// around a set that waits for the host, and its end.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "hamlib_net/client_session.h"

namespace hamlib_net {
namespace {

class ClientSessionTest : public ::testing::Test {
 protected:
  ClientSessionTest() {
    radio_.statusKnown = true;
    radio_.vfoA = {14'195'000, Mode::kUsb};
  }
  AnswerContext Context() { return {radio_, Ts440sCaps(), "info", dump_}; }
  // Runs everything, answering sets with kOk; returns the output so far.
  std::string RunAll(ClientSession& s) {
    while (s.Run(Context())) s.Finish(RigError::kOk);
    return std::string(s.Output());
  }
  RadioSnapshot radio_;
  std::string dump_ = std::string(2000, 'd') + "\n";
};

TEST_F(ClientSessionTest, AnOverlongLineGetsOneErrorAndIsDropped) {
  ClientSession s;
  s.Receive("f\n" + std::string(1025, 'f'));  // no end yet
  s.Receive(std::string(5000, 'f'));
  s.Receive("f\nf\n");
  EXPECT_EQ(RunAll(s), "14195000\nRPRT -8\n14195000\n");

  ClientSession exact;  // 1024 bytes is still a line
  exact.Receive("f" + std::string(1023, ' ') + "\n");
  EXPECT_EQ(RunAll(exact), "14195000\n");
}

TEST_F(ClientSessionTest, NulBytesAndAnUnfinishedLastLine) {
  ClientSession s;
  s.Receive(std::string("\0\0f\n", 4));
  s.Receive("f");
  EXPECT_EQ(RunAll(s), "RPRT -11\n");
  EXPECT_FALSE(s.Done());
  s.ReceiveEnd();
  EXPECT_EQ(RunAll(s), "RPRT -11\n14195000\n");
  EXPECT_TRUE(s.Done());
  EXPECT_FALSE(s.WantsInput());
}

TEST_F(ClientSessionTest, AnswersKeepTheirOrderAroundASetWaitingForTheHost) {
  ClientSession s;
  s.Receive("f\nT 1\nf\nq\nf\n");
  std::optional<SetRequest> r = s.Run(Context());
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ(Describe(*r), "T 1");
  EXPECT_EQ(s.Output(), "14195000\n");
  EXPECT_TRUE(s.WaitingForHost());
  EXPECT_FALSE(s.WantsInput());           // nothing more is read meanwhile
  EXPECT_FALSE(s.Run(Context()).has_value());  // and nothing after it runs
  EXPECT_EQ(s.Output(), "14195000\n");
  s.Finish(RigError::kRejected);
  EXPECT_FALSE(s.Run(Context()).has_value());
  EXPECT_EQ(s.Output(), "14195000\nRPRT -9\n14195000\nRPRT 0\n");
  EXPECT_TRUE(s.Quit());  // the line after "q" is not run
}

TEST_F(ClientSessionTest, OutputPastTheLimitCutsTheClientOff) {
  ClientSession s;
  std::string lines;
  for (int i = 0; i < 100; ++i) lines += "\\dump_state\n";
  s.Receive(lines);
  RunAll(s);
  EXPECT_TRUE(s.Overflowed());
  EXPECT_LE(s.Output().size(), 64 * 1024 + dump_.size());

  ClientSession reader;  // one that reads keeps going
  for (int i = 0; i < 100; ++i) {
    reader.Receive("\\dump_state\n");
    RunAll(reader);
    reader.Sent(reader.Output().size());
  }
  EXPECT_FALSE(reader.Overflowed());
}

TEST_F(ClientSessionTest, InputIsReadOnlyWhileLittleIsQueued) {
  ClientSession s;
  for (int i = 0; i < 5000; ++i) s.Receive("f\n");  // 10 000 bytes
  EXPECT_FALSE(s.WantsInput());
  RunAll(s);
  EXPECT_TRUE(s.WantsInput());
}

TEST_F(ClientSessionTest, RandomBytesNeverBreakTheLimits) {
  std::mt19937 random(4532);
  // Mostly command letters, blanks, prefixes and line ends; some of anything.
  static const char kAlphabet[] = "fFmMvVtTsSijze_\\+;| \n0123456789.-#";
  auto s = std::make_unique<ClientSession>();
  for (std::size_t received = 0; received < 1'000'000;) {
    std::string chunk(random() % 300, '\0');
    for (char& c : chunk) {
      c = random() % 4 == 0 ? static_cast<char>(random())
                            : kAlphabet[random() % (sizeof kAlphabet - 1)];
    }
    received += chunk.size();
    s->Receive(chunk);
    while (std::optional<SetRequest> r = s->Run(Context())) {
      s->Finish(static_cast<RigError>(random() % 12));
    }
    ASSERT_LE(s->Output().size(), 64 * 1024 + dump_.size());
    if (random() % 2) s->Sent(s->Output().size());
    if (s->Quit() || s->Overflowed()) s = std::make_unique<ClientSession>();
  }
}

TEST_F(ClientSessionTest, HttpFromABrowserRunsNothingAndEndsTheSession) {
  // What a page's fetch() or form sends to the port, body last.
  const std::string post =
      "POST / HTTP/1.1\r\nHost: 127.0.0.1:4532\r\nContent-Type: text/plain\r\n"
      "Content-Length: 4\r\n\r\nT 1\n";
  ClientSession s;
  s.Receive(post);
  EXPECT_FALSE(s.Run(Context()).has_value());  // the "T 1" never reaches the host
  EXPECT_TRUE(s.SpokeHttp());
  EXPECT_TRUE(s.Done());
  EXPECT_FALSE(s.WantsInput());
  EXPECT_EQ(s.Output(), "");

  // A header line later in a rigctl session ends it there.
  ClientSession late;
  late.Receive("f\nOrigin: http://example.org\nT 1\n");
  EXPECT_FALSE(late.Run(Context()).has_value());
  EXPECT_TRUE(late.SpokeHttp());
}

TEST(LooksLikeHttpTest, RequestLinesAndHeadersButNoRigctlLine) {
  struct Case {
    const char* line;
    bool first;
    bool http;
  };
  const Case cases[] = {
      {"POST / HTTP/1.1\r", true, true},
      {"GET /index.html HTTP/1.0", true, true},
      {"OPTIONS * HTTP/1.1\r", true, true},
      {"host: 127.0.0.1", false, true},
      {"Origin: null", false, true},
      {"POST / HTTP/1.1", false, false},  // a request line counts only first
      {"F 14074000", true, false},
      {"T 1", true, false},
      {"\\set_freq 7000000", true, false},
      {"M USB 2400", true, false},
      {"GET HTTP/1.1", true, false},       // no target
      {"POST / HTTP/2.0", true, false},
      {"", true, false},
  };
  for (const Case& c : cases) EXPECT_EQ(LooksLikeHttp(c.line, c.first), c.http) << c.line;
}

}  // namespace
}  // namespace hamlib_net
