// The serial link of ts940ctl: line settings, pacing of the poll, reply
// collection and the error screens with resume and abort.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "tests/ts940ctl/fixture.h"

namespace ts940ctl::testing {
namespace {

const char kResumeLine[] =
    "                   HIT ANY KEY TO RESUME  (ESC TO ABORT)                      ";

bool AllBlank(const Ts940Fixture& fx) {
  for (int row = 1; row <= 25; ++row) {
    if (fx.Text(row, 1, 80) != std::string(80, ' ')) return false;
  }
  return true;
}

TEST(Ts940Link, OpensTheDeviceAt4800With2StopBits) {
  Options options;
  options.device = "/dev/ttyUSB3";
  Ts940Fixture fx(Line::kSimulator, options);
  fx.StartToMainScreen();
  EXPECT_EQ(fx.vp.serial.LastSettings().device, "/dev/ttyUSB3");
  EXPECT_EQ(fx.vp.serial.LastSettings().baud, 4800);
  EXPECT_EQ(fx.vp.serial.LastSettings().stopBits, 2);
}

TEST(Ts940Link, PollIsPacedByItsRepliesAndNeverSpins) {
  // Nothing answers: one poll per reply time-out.
  {
    Ts940Fixture fx(Line::kManual);
    fx.StartToMainScreen();
    fx.ClearWritten();
    const auto wakeups = fx.vp.clock.Wakeups();
    fx.RunFor(10000);
    const int polls = fx.CountWritten(kPollCommand);
    EXPECT_GE(polls, 10000 / kReplyTimeoutMs - 1);
    EXPECT_LE(polls, 10000 / kReplyTimeoutMs + 1);
    EXPECT_LT(fx.vp.clock.Wakeups() - wakeups, 200u);
  }
  // A paced simulator: a new poll once the reply is in, never closer than
  // one reply's line time.
  {
    sim::LinkOptions paced;
    paced.pace = true;
    Ts940Fixture fx(Line::kSimulator, {}, paced);
    fx.StartToMainScreen();
    fx.ClearWritten();
    const auto wakeups = fx.vp.clock.Wakeups();
    fx.RunFor(10000);
    const auto& chunks = fx.vp.serial.Written();
    ASSERT_GT(chunks.size(), 40u);
    // The reply is taken in a few reads, not one wake-up per receive pause
    // while it comes in.
    EXPECT_LE(fx.vp.clock.Wakeups() - wakeups, 4 * chunks.size());
    for (std::size_t i = 1; i < chunks.size(); ++i) {
      EXPECT_GE(chunks[i].atMs - chunks[i - 1].atMs, kMinPollGapMs);
      EXPECT_LE(chunks[i].atMs - chunks[i - 1].atMs, kReplyTimeoutMs);
    }
    EXPECT_TRUE(fx.Shows(5, 27, " 14.195.00", 13));
  }
}

TEST(Ts940Link, KeyTypedWhileAReplyArrivesIsServedAtOnce) {
  // On a paced line a poll reply takes about 115 ms to arrive. A key typed
  // while it is being collected must not wait for its end.
  sim::LinkOptions paced;
  paced.pace = true;
  Ts940Fixture fx(Line::kSimulator, {}, paced);
  fx.StartToMainScreen();
  fx.Settle(300);  // just after a poll command went out
  const std::int64_t polled = fx.vp.serial.Written().back().atMs;
  for (std::int64_t into : {110, 130}) {
    fx.RunUntil([&] { return fx.vp.clock.NowMs() >= polled + into; }, 1000, 1);
    fx.ClearWritten();
    const std::int64_t typed = fx.vp.clock.NowMs();
    fx.vp.keys.Key(common::ExtendedKey(common::scan::kRight));
    fx.RunFor(3);
    ASSERT_FALSE(fx.vp.serial.Written().empty()) << into << " ms after the poll";
    EXPECT_EQ(fx.vp.serial.Written().front().bytes.substr(0, 2), "FA");
    EXPECT_LE(fx.vp.serial.Written().front().atMs - typed, 2) << into << " ms after the poll";
    fx.Settle(1000);
  }
}

TEST(Ts940Link, ReplyArrivingDuringAPauseIsCollected) {
  // The start-up's IF answer, arriving 30 ms into the 120-count pause after
  // "IF;", is what the first decode reads; a garbled one is dropped.
  Report b;
  b.frequency = "0350000";
  b.function = 1;
  std::string garbled = IfAnswer(b);
  garbled[9] = '@';
  const struct {
    std::string answer;
    std::optional<std::int64_t> vfoB;
    int dropped;
  } cases[] = {{IfAnswer(b), 3500000, 0}, {garbled, std::nullopt, 1}};
  for (const auto& c : cases) {
    Ts940Fixture fx(Line::kManual);
    fx.Start();
    fx.PassTitle();
    fx.RunFor(60);
    const auto& w = fx.vp.serial.Written();
    ASSERT_EQ(w.size(), 4u);
    ASSERT_EQ(w[3].bytes, "IF;\r");
    fx.vp.serial.InjectAt(w[3].atMs + 30, c.answer);
    fx.RunFor(500);
    EXPECT_EQ(fx.model().vfoB.hz, c.vfoB);
    EXPECT_EQ(fx.model().droppedReplies, c.dropped);
  }
}

TEST(Ts940Link, DeviceTimeoutAtOpeningResumesOrEnds) {
  for (bool escape : {false, true}) {
    Ts940Fixture fx;
    fx.vp.serial.SetModemLines(false, true);
    fx.Start();
    fx.PassTitle();
    fx.RunFor(900);
    EXPECT_EQ(fx.Text(15, 16, 10), std::string(10, ' ')) << "still waiting for the lines";
    fx.RunFor(200);
    EXPECT_TRUE(fx.Shows(15, 16, "An error #24 (DIVICE TIMEOUT) has been encountered."));
    EXPECT_TRUE(fx.Shows(16, 16, "Please ensure equipment is powered up before re-run."));
    // The likely cure for lines that never come.
    EXPECT_TRUE(fx.Shows(17, 8, "No CTS/DSR (a network device, a 3-wire cable)? Try --no-handshake."));
    EXPECT_TRUE(fx.Shows(25, 1, kResumeLine, 0, 7));
    EXPECT_FALSE(fx.vp.serial.IsOpen());
    EXPECT_EQ(fx.Written(), "");
    fx.RunFor(5000);
    EXPECT_FALSE(fx.run->Finished()) << "waits for a key";

    fx.vp.serial.SetModemLines(true, true);
    if (escape) {
      fx.Type("\x1b", 100);
      EXPECT_TRUE(fx.run->Finished());
      EXPECT_NE(fx.run->ExitCode(), 0);
      EXPECT_TRUE(AllBlank(fx));
      EXPECT_EQ(fx.Written(), "");
      // Why it ended, in one line after the terminal is restored.
      EXPECT_EQ(fx.app->ExitMessage(),
                "ts940ctl: error #24 (device time-out): /dev/ttyS0: CTS or DSR stayed off for 1 s "
                "(without CTS/DSR: --no-handshake)\n");
    } else {
      fx.Type("x", 1500);
      EXPECT_FALSE(fx.run->Finished());
      EXPECT_EQ(fx.vp.serial.OpenCount(), 2);
      EXPECT_EQ(fx.vp.serial.Written().front().bytes, "SC0;LK0;LO;\r");
      EXPECT_TRUE(fx.Shows(1, 22, "Kenwood TS940S Controller", 13));
      EXPECT_EQ(fx.Text(15, 16, 10), std::string(10, ' '));
      EXPECT_TRUE(fx.Shows(5, 27, " 14.195.00", 13));
    }
  }
}

// A TS-940S interface that drops CTS for busyMs after each command it has
// received, while it carries the command out, and counts the characters
// that arrive meanwhile: on the real interface they would be lost.
class BusyAfterEachCommand : public common::LinkPeer {
 public:
  BusyAfterEachCommand(common::LinkPeer& radio, int busyMs) : radio_(radio), busyMs_(busyMs) {}
  void Receive(std::string_view bytes, std::int64_t nowMs) override {
    for (char c : bytes) {
      if (nowMs < busyUntil_) ++overrun;
      radio_.Receive(std::string_view(&c, 1), nowMs);
      if (c == ';') busyUntil_ = nowMs + busyMs_;
    }
  }
  std::string Transmit(std::int64_t nowMs) override { return radio_.Transmit(nowMs); }
  std::int64_t NextTransmitMs() const override { return radio_.NextTransmitMs(); }
  bool ModemLinesOn(std::int64_t nowMs) override { return nowMs >= busyUntil_; }
  int overrun = 0;

 private:
  common::LinkPeer& radio_;
  int busyMs_;
  std::int64_t busyUntil_ = 0;
};

TEST(Ts940Link, EveryCharacterWaitsForCtsAndALongDropIsADeviceTimeout) {
  for (int busyMs : {20, 1500}) {
    SCOPED_TRACE(busyMs);
    std::unique_ptr<BusyAfterEachCommand> interface;
    Ts940Fixture fx;
    interface = std::make_unique<BusyAfterEachCommand>(*fx.link, busyMs);
    fx.vp.serial.SetPeer(interface.get());
    fx.radio().mutableState().lock = true;
    fx.radio().mutableState().passbandManual = true;
    fx.Start();
    fx.PassTitle();
    fx.RunFor(3000);
    EXPECT_EQ(interface->overrun, 0) << "characters sent while CTS was off";
    if (busyMs < 1000) {
      // Every command of the multi-command lines arrived and was carried out.
      EXPECT_FALSE(fx.radio().state().lock);            // LK0; of "SC0;LK0;LO;"
      EXPECT_FALSE(fx.radio().state().passbandManual);  // LO; of the same line
      EXPECT_TRUE(fx.Shows(5, 27, " 14.195.00", 13));
      EXPECT_TRUE(fx.Shows(4, 25, " VFO-A "));
      EXPECT_TRUE(fx.Shows(15, 16, std::string(20, ' ')));
    } else {
      EXPECT_TRUE(fx.Shows(15, 16, "An error #24 (DIVICE TIMEOUT) has been encountered."));
    }
  }
}

TEST(Ts940Link, FailuresWhileRunningShowTheirScreens) {
  // Handshake lines drop while polling: code 24 before the next write.
  {
    Ts940Fixture fx;
    fx.StartToMainScreen();
    fx.vp.serial.SetModemLines(true, false);
    fx.RunFor(1500);
    EXPECT_TRUE(fx.Shows(15, 16, "An error #24 (DIVICE TIMEOUT) has been encountered."));
    EXPECT_FALSE(fx.vp.serial.IsOpen());
  }
  // The interface is unplugged, then plugged back: code 25, resume.
  {
    Ts940Fixture fx;
    fx.StartToMainScreen();
    fx.vp.serial.SetGone(true);
    fx.RunFor(500);
    EXPECT_TRUE(fx.Shows(15, 20, "An error #25 (DEVICE FAULT) has occurred."));
    EXPECT_TRUE(fx.Shows(16, 16, "Please ensure equipment is powered up before re-run."));
    EXPECT_TRUE(fx.Shows(25, 1, kResumeLine, 0, 7));
    fx.vp.serial.SetGone(false);
    fx.Type(" ", 1500);
    EXPECT_FALSE(fx.run->Finished());
    EXPECT_TRUE(fx.vp.serial.IsOpen());
    EXPECT_EQ(fx.app->link().receivePause, 15) << "the resumed start-up runs with the short pause";
    EXPECT_TRUE(fx.Shows(5, 27, " 14.195.00", 13));
    EXPECT_TRUE(fx.Shows(25, 1, std::string(80, ' ')));
  }
}

TEST(Ts940Link, AFailureDuringALineInputLeavesNoCursorOnTheMainScreen) {
  // The line input shows the cursor; the interface goes away while the
  // operator types a frequency, and the program resumes at the main screen.
  Ts940Fixture fx;
  fx.StartToMainScreen();
  fx.Type("F", 50);
  fx.Type("A", 50);
  fx.Type("14", 50);
  ASSERT_TRUE(fx.vp.screen.CursorVisible());
  fx.vp.serial.SetGone(true);
  fx.RunFor(1500);
  ASSERT_TRUE(fx.Shows(15, 20, "An error #25 (DEVICE FAULT) has occurred."));
  fx.vp.serial.SetGone(false);
  fx.Type(" ", 1500);
  ASSERT_TRUE(fx.Shows(5, 27, " 14.195.00", 13));
  EXPECT_FALSE(fx.vp.screen.CursorVisible());
}

TEST(Ts940Link, LineErrorDiscardsAndPollsAgainSilently) {
  Ts940Fixture fx(Line::kManual);
  fx.StartToMainScreen();
  fx.vp.serial.Inject(PollReply(Report{}));
  fx.RunFor(250);
  fx.vp.serial.Inject(PollReply(Report{}));
  fx.RunFor(250);
  ASSERT_TRUE(fx.Shows(5, 27, " 14.195.00", 13));
  std::string before;
  for (int row = 1; row <= 25; ++row) before += fx.Text(row, 1, 80);

  // Half-way between two polls a garbled reply arrives.
  const std::int64_t lastPoll = fx.vp.serial.Written().back().atMs;
  fx.RunFor(lastPoll + 100 - fx.vp.clock.NowMs());
  fx.ClearWritten();
  const std::int64_t at = fx.vp.clock.NowMs();
  fx.vp.serial.InjectLineError();
  Report changed;
  changed.frequency = "0700000";
  fx.vp.serial.Inject(PollReply(changed));
  fx.RunFor(20);
  ASSERT_FALSE(fx.vp.serial.Written().empty());
  EXPECT_EQ(fx.vp.serial.Written().front().bytes, std::string(kPollCommand) + "\r");
  EXPECT_EQ(fx.vp.serial.Written().front().atMs, at);
  EXPECT_TRUE(fx.app->link().replyBuffer.empty());
  fx.RunFor(1000);
  std::string after;
  for (int row = 1; row <= 25; ++row) after += fx.Text(row, 1, 80);
  EXPECT_EQ(after, before) << "the garbled reply is not shown and no screen appears";
  EXPECT_TRUE(fx.vp.serial.IsOpen());
}

TEST(Ts940Link, ANeverPausingLineDoesNotHoldTheProgram) {
  Ts940Fixture fx(Line::kManual);
  fx.StartToMainScreen();
  const std::int64_t start = fx.vp.clock.NowMs();
  for (std::int64_t t = 0; t < 20000; t += 2) fx.vp.serial.InjectAt(start + t, "x");
  fx.vp.keys.TypeAt(start + 1000, "Q");
  fx.RunUntil([&] { return fx.run->Finished(); }, 5000);
  ASSERT_TRUE(fx.run->Finished());
  EXPECT_LT(fx.vp.clock.NowMs() - start, 3000);
  EXPECT_EQ(fx.vp.serial.Written().back().bytes, "LO;\r");
}

TEST(Ts940Link, UnrecoverableErrorTextsStayAfterTheEnd) {
  for (auto kind : {common::SerialErrorKind::kNoDevice, common::SerialErrorKind::kPermissionDenied}) {
    Ts940Fixture fx;
    fx.vp.serial.FailOpen(true, kind);
    fx.Start();
    fx.PassTitle();
    fx.RunFor(100);
    ASSERT_TRUE(fx.run->Finished());
    EXPECT_NE(fx.run->ExitCode(), 0);
    EXPECT_TRUE(fx.Shows(15, 20, "An unrecoverable error has been encountered."));
    EXPECT_TRUE(fx.Shows(16, 29, "Please re-run the program."));
    EXPECT_TRUE(fx.Shows(1, 22, "Kenwood TS940S Controller")) << "the screen is not cleared";
    const std::string& message = fx.app->ExitMessage();
    EXPECT_EQ(message.rfind("An unrecoverable error has been encountered.\n"
                            "Please re-run the program.\n", 0), 0u);
    EXPECT_NE(message.find("/dev/ttyS0"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace ts940ctl::testing
