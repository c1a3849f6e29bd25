// Programme scan (with the range read from memory channels 9 and 0), memory
// scan and scan hold.
#include "ts940ctl/ops/op_support.h"

namespace ts940ctl {

using ops::DigitValue;
using ops::NumericValue;

namespace {

// "MR0" + bank + channel (2) + frequency (11) + mode + 5 more + ";".
constexpr std::size_t kMemoryReplyLength = 24;
// How long a memory read may take before the scan is refused: the 24
// characters need 55 ms at 4800 baud; the rest is the transceiver's delay.
constexpr int kMemoryReplyTimeoutMs = 1000;
// A reply burst has ended when nothing arrived for this long.
constexpr int kQuietMs = 20;
constexpr int kDrainCapMs = 1000;

}  // namespace

// Lets a poll reply that is still arriving finish and throws it away, so
// that the buffer holds nothing but the answer to the next command.
void Ts940Ctl::DiscardPendingReply() {
  const std::int64_t start = p_.clock.NowMs();
  std::int64_t lastArrival = start;
  for (;;) {
    const std::int64_t now = p_.clock.NowMs();
    const bool replyExpected = lastPollMs_ >= 0 && !replyCollected_ &&
                               now < lastPollMs_ + kReplyTimeoutMs;
    const bool quiet = now - lastArrival >= kQuietMs;
    if ((!replyExpected && quiet) || now - start >= kDrainCapMs) break;
    Pause(kQuietMs / 2);
    if (!s_.replyBuffer.empty()) {
      s_.replyBuffer.clear();
      lastArrival = p_.clock.NowMs();
    }
  }
  s_.replyBuffer.clear();
}

// Sends one memory-read command and waits for its whole reply. Returns the
// reply's 24 characters, or "" when none came in time.
std::string Ts940Ctl::ReadMemoryChannel(const std::string& channel) {
  s_.replyBuffer.clear();
  SendCommand("MR0" + s_.bankDigit + channel + ";");
  const std::int64_t deadline = p_.clock.NowMs() + kMemoryReplyTimeoutMs;
  for (;;) {
    Pause(20);
    const std::size_t at = s_.replyBuffer.find("MR");
    if (at != std::string::npos && s_.replyBuffer.size() - at >= kMemoryReplyLength) {
      std::string reply = s_.replyBuffer.substr(at, kMemoryReplyLength);
      s_.replyBuffer.clear();
      return reply;
    }
    if (p_.clock.NowMs() >= deadline) {
      s_.replyBuffer.clear();
      return "";
    }
  }
}

void Ts940Ctl::ToggleProgramScan() {
  if (s_.memoryMode || s_.transmitting || s_.lockOn) return;
  s_.programScanOn = s_.programScanOn ? 0 : 1;

  if (!s_.programScanOn) {
    PrintAt(7, 50, std::string(10, ' '));
    PrintAt(21, 21, "PG. SCAN");
    PrintAt(22, 21, "S. HOLD");
    s_.holdOn = 0;
    ClearPromptArea();
    s_.modeCode = s_.savedScanMode;
    ShowMode();
  } else {
    SetColor(common::ColorRole::kHighlight);
    PrintAt(7, 50, "Pg.S");
    PrintAt(21, 21, "PG. SCAN");
    SetColor(common::ColorRole::kNormal);
    s_.savedScanMode = s_.modeCode;
    const std::string savedField = s_.frequencyField;

    // Read the range: channel 9 is the lower edge, channel 0 the upper.
    std::string lowerField, upperField, lowerText, upperText;
    bool complete = false;
    {
      struct RestorePause {
        State& s;
        ~RestorePause() { s.receivePause = s.runPause; }
      } restore{s_};
      s_.receivePause = 20;
      DiscardPendingReply();
      const std::string lower = ReadMemoryChannel("09");
      const std::string upper = lower.empty() ? "" : ReadMemoryChannel("00");
      complete = !upper.empty();
      if (complete) {
        s_.modeCode = DigitValue(lower[17]);
        s_.frequencyField = lowerField = lower.substr(9, 7);
        FormatFrequency();
        lowerText = s_.frequencyText;
        s_.frequencyField = upperField = upper.substr(9, 7);
        FormatFrequency();
        upperText = s_.frequencyText;
      }
    }

    // The edges are compared as frequencies (the fields in units of 10 Hz),
    // so that an edge below 1 MHz compares correctly with one above.
    const double lowerValue = NumericValue(lowerField);
    const double upperValue = NumericValue(upperField);
    if (!complete || lowerValue == 0 || upperValue == 0 || lowerValue > upperValue) {
      SetColor(common::ColorRole::kHighlight);
      PrintAt(15, 10, "Channel 9 or 10 does not have proper Frequency information!");
      SetColor(common::ColorRole::kNormal);
      Pause(2000);
      s_.programScanOn = 0;
      // Until the next status report, keep the mode and frequency of before.
      s_.modeCode = s_.savedScanMode;
      s_.frequencyField = savedField;
      FormatFrequency();
      PrintAt(7, 50, std::string(10, ' '));
      PrintAt(21, 21, "PG. SCAN");
      ClearPromptArea();
      return;
    }

    ShowMode();
    PrintAt(5, 66 - static_cast<int>(lowerText.size()), lowerText + s_.modeSuffix);
    SetColor(common::ColorRole::kNotice);
    PrintAt(14, 20, "Only F6 or F8 will be accepted at this time.");
    PrintAt(16, 17, "Scanning between" + lowerText + " Mhz and" + upperText + " Mhz.");
    SetColor(common::ColorRole::kNormal);
  }

  SendCommand(s_.programScanOn ? "SC1;" : "SC0;");
  Pause(10);
}

void Ts940Ctl::ToggleMemoryScan() {
  if (s_.transmitting || s_.lockOn) return;
  s_.memoryScanOn = s_.memoryScanOn ? 0 : 1;
  if (s_.memoryScanOn) {
    SetColor(common::ColorRole::kHighlight);
    PrintAt(7, 46, "M/S");
    PrintAt(22, 6, "M. SCAN");
    SetColor(common::ColorRole::kNotice);
    PrintAt(15, 15, "Only F7 or F8 will be accepted at this time!");
    SetColor(common::ColorRole::kNormal);
  } else {
    PrintAt(7, 46, std::string(3, ' '));
    PrintAt(7, 55, std::string(4, ' '));
    PrintAt(22, 6, "M. SCAN");
    PrintAt(22, 21, "S. HOLD");
    PrintAt(15, 15, std::string(44, ' '));
  }
  SendCommand(s_.memoryScanOn ? "MS1;" : "MS0;");
}

void Ts940Ctl::ToggleScanHold() {
  if (!s_.programScanOn && !s_.memoryScanOn) return;
  s_.holdOn = s_.holdOn ? 0 : 1;
  if (s_.holdOn) {
    SetColor(common::ColorRole::kBlinking);
    PrintAt(7, 55, "Hold");
    PrintAt(22, 21, "S. HOLD");
    SetColor(common::ColorRole::kNormal);
  } else {
    PrintAt(7, 55, std::string(4, ' '));
    PrintAt(22, 21, "S. HOLD");
  }
  SendCommand(s_.holdOn ? "HD1;" : "HD0;");
  Pause(10);
}

}  // namespace ts940ctl
