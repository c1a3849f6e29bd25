// Both programs with --listen against what may reach the port besides a
// rigctl client: a web page in a real browser (headless Chromium) posting
// commands, and a client that keys the transmitter and then idles past the
// transmit time-out. Each runs against radiosim; what the transceiver
// received is the proof.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/support/background_process.h"
#include "tests/e2e/support/loopback_client.h"
#include "tests/e2e/support/pty_terminal.h"
#include "tests/e2e/support/serving_session.h"

namespace e2e {
namespace {

struct Program {
  const char* name;
  const char* model;
  const char* started;  // on the screen once it runs
  const char* key;      // what ends the start screen
  const char* readout;  // on the screen once the first status came
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

const Program kVantrel{"vantrel", "ts440", "Press any key", " ", "14.195.00 USB"};
const Program kTs940ctl{"ts940ctl", "ts940", "Hit any key", " ", "14.195.00"};

class NetworkGuard : public ::testing::TestWithParam<Program> {
 protected:
  void Start(const std::vector<std::string>& extra = {}, const std::vector<std::string>& simArgs = {}) {
    ASSERT_TRUE(StartServing(session_, port_, GetParam().name, extra, simArgs));
  }
  void TearDown() override {
    if (!session_ || !term().Running()) return;
    if (GetParam().model == std::string("ts440")) {
      term().Press(Key::kF10);
    } else {
      term().Send("Q");
    }
    EXPECT_TRUE(term().WaitExit(5000)) << term().Screen();
  }

  PtyTerminal& term() { return session_->terminal(); }
  RadioSim& radio() { return session_->radio(); }
  std::string SentSince(std::size_t mark) { return radio().Received().substr(mark); }

  std::string Query(const std::string& line) {
    LoopbackClient client(port_);
    if (!client.connected() || !client.Send(line)) return "";
    return client.Read(1000, 1000);
  }

  std::unique_ptr<ProgramSession> session_;
  int port_ = 0;
};

// Headless Chromium kept on the loopback: every name but 127.0.0.1 fails to
// resolve, everything not on loopback goes to a proxy where nobody listens,
// and its background services are off.
RunResult RunChromium(const std::string& chromium, const TempDir& dir, const std::string& url) {
  return RunProgram({"/usr/bin/env", "HOME=" + dir.path(), chromium, "--headless", "--no-sandbox",
                     "--disable-gpu", "--user-data-dir=" + dir.File("profile"), "--no-first-run",
                     "--no-default-browser-check", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--disable-extensions",
                     "--disable-default-apps", "--proxy-server=127.0.0.1:9",
                     "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1",
                     "--virtual-time-budget=3000", "--dump-dom", url},
                    60000);
}

TEST_P(NetworkGuard, AWebPagePostingCommandsChangesNothingOnTheRadio) {
  const std::string chromium = FindOnPath("chromium");
  if (chromium.empty()) GTEST_SKIP() << "Debian's chromium is not installed: no browser to post from";
  TempDir dir;
  WriteBytes(dir.File("probe.html"), "<html><body>chromium-started</body></html>");
  const RunResult probe = RunChromium(chromium, dir, "file://" + dir.File("probe.html"));
  if (probe.output.find("chromium-started") == std::string::npos) {
    GTEST_SKIP() << "chromium cannot start here:\n" << probe.output.substr(0, 2000);
  }

  Start();
  const std::size_t mark = radio().Received().size();
  // What any page open in the operator's browser may do without asking:
  // a fetch with a text body, and a form posted as text/plain.
  const std::string target = "http://127.0.0.1:" + std::to_string(port_) + "/";
  WriteBytes(dir.File("page.html"),
             "<!doctype html><html><body>\n"
             "<form id=f method=post enctype=text/plain action=\"" + target + "\">"
             "<input type=hidden name=\"T 1&#10;F 7000000&#10;x\" value=y></form>\n"
             "<script>\n"
             "fetch(\"" + target + "\", {method: \"POST\", mode: \"no-cors\", "
             "body: \"T 1\\nF 7000000\\n\"}).catch(() => {});\n"
             "setTimeout(() => document.getElementById(\"f\").submit(), 300);\n"
             "</script></body></html>\n");
  const RunResult page = RunChromium(chromium, dir, "file://" + dir.File("page.html"));
  EXPECT_FALSE(page.timedOut) << page.output.substr(0, 2000);

  // The browser's requests reached the server, which said so on the screen.
  EXPECT_TRUE(term().WaitForText("Net: HTTP refused", 5000)) << term().Screen();
  EXPECT_EQ(SentSince(mark).find("TX;"), std::string::npos) << SentSince(mark);
  EXPECT_EQ(SentSince(mark).find("00007000000"), std::string::npos) << SentSince(mark);
  // A real client is served as before.
  EXPECT_EQ(Query("f\nt\n"), "14195000\n0\n");
}

TEST_P(NetworkGuard, AClientsKeyingEndsAtTheTransmitTimeOut) {
  Start({"--tx-timeout", "1"});
  LoopbackClient keyer(port_);
  ASSERT_TRUE(keyer.Send("T 1\n"));
  EXPECT_EQ(keyer.Read(7, 5000), "RPRT 0\n");
  ASSERT_TRUE(radio().WaitForReceived([](const std::string& r) { return r.find("TX;") != std::string::npos; },
                                      5000));
  const std::size_t keyed = radio().Received().find("TX;");
  // Idle after the keying: the program unkeys by itself and says so.
  EXPECT_TRUE(radio().WaitForReceived(
      [&](const std::string& r) { return r.find("RX;", keyed) != std::string::npos; }, 10000))
      << SentSince(keyed);
  EXPECT_TRUE(term().WaitForText("Net TX time-out: RX", 5000)) << term().Screen();
  ASSERT_TRUE(keyer.Send("t\n"));
  EXPECT_EQ(keyer.Read(2, 5000), "0\n");
  // The notice stays whole once the status display has shown the unkey
  // (ts940ctl: after a poll more; vantrel does not poll an idle set).
  ASSERT_TRUE(WaitUntil([&] { return Query("t\n") == "0\n"; }, 5000));
  if (GetParam().model == std::string("ts940")) {
    const std::size_t shown = radio().Received().size();
    ASSERT_TRUE(radio().WaitForReceived(
        [&](const std::string& r) { return r.find("IF;", shown) != std::string::npos; }, 5000));
  }
  EXPECT_TRUE(term().WaitForText("Net TX time-out: RX", 2000)) << term().Screen();
}

// vantrel steps the offset as INCR does, 10 Hz a step, at the pace of the line.
TEST_P(NetworkGuard, TheWholeOffsetRangeThroughTheServerKeepsTheLink) {
  if (GetParam().model != std::string("ts440")) GTEST_SKIP() << "the TS-940S sets its offset at once";
  Start({}, {"--pace"});
  for (const char* hz : {"1270", "0", "-1270"}) {
    SCOPED_TRACE(hz);
    LoopbackClient client(port_);
    ASSERT_TRUE(client.Send(std::string("J ") + hz + "\nj\nf\n"));
    const std::string expected = std::string("RPRT 0\n") + hz + "\n14195000\n";
    EXPECT_EQ(client.Read(expected.size(), 20000), expected);
  }
  EXPECT_FALSE(term().ScreenContains("I/O Error")) << term().Screen();
}

TEST_P(NetworkGuard, AnAddressThatIsNotLoopbackNeedsAllowBeforeTheTerminal) {
  const std::string name = GetParam().name;
  TempDir dir;
  const std::vector<std::string> start = {"/usr/bin/env", "-C", dir.path(), BinPath(name), "--sim",
                                          "--listen", "0.0.0.0:0"};
  const RunResult r = RunProgram(start, 10000);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.output, name + ": will not listen on 0.0.0.0 port 0: it is not a loopback address; name the "
                             "clients' network with --allow NETWORK/PREFIX\n");
  // With --allow it starts, and loopback is served as before.
  for (int attempt = 0; attempt < 5; ++attempt) {
    session_ = std::make_unique<ProgramSession>();
    port_ = FreeLoopbackPort();
    ASSERT_TRUE(session_->Start({BinPath(name), "--listen", "0.0.0.0:" + std::to_string(port_), "--allow",
                                 "192.0.2.0/24"},
                                GetParam().model))
        << session_->error();
    if (term().WaitFor([&] { return term().ScreenContains(GetParam().started) || !term().Running(); }, 10000) &&
        term().Running()) {
      break;
    }
  }
  term().Send(GetParam().key);
  ASSERT_TRUE(term().WaitForText(GetParam().readout, 5000)) << term().Screen();
  EXPECT_TRUE(WaitUntil([&] { return Query("f\n") == "14195000\n"; }, 5000));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, NetworkGuard, ::testing::Values(kVantrel, kTs940ctl),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
