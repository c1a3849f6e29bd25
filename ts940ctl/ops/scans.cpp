// Programme scan (with the range read from memory channels 9 and 0), memory
// scan and scan hold.
#include "kenwood/frequency_text.h"
#include "ts940ctl/core/program.h"
#include "ts940ctl/ops/op_support.h"

namespace ts940ctl {

using common::ColorRole;

namespace {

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
    const bool replyExpected = link_.lastPollMs >= 0 && !link_.replyCollected &&
                               now < link_.lastPollMs + kReplyTimeoutMs;
    const bool quiet = now - lastArrival >= kQuietMs;
    if ((!replyExpected && quiet) || now - start >= kDrainCapMs) break;
    Pause(kQuietMs / 2);
    if (!link_.replyBuffer.empty()) {
      link_.replyBuffer.clear();
      lastArrival = p_.clock.NowMs();
    }
  }
  link_.replyBuffer.clear();
}

std::string Ts940Ctl::ReadMemoryChannel(int channel) {
  constexpr std::size_t kLength = kenwood::MemoryRecord::kLength;
  std::string& buffer = link_.replyBuffer;
  buffer.clear();
  // The receive half ("MR0") of a channel of the current bank.
  SendCommand("MR0" + ops::ChannelDigits(model_.memoryBank, channel) + ";");
  const std::int64_t deadline = p_.clock.NowMs() + kMemoryReplyTimeoutMs;
  for (;;) {
    Pause(20);
    const std::size_t at = buffer.find("MR");
    if (at != std::string::npos && buffer.size() - at >= kLength) {
      std::string reply = buffer.substr(at, kLength);
      buffer.clear();
      return reply;
    }
    if (p_.clock.NowMs() >= deadline) {
      buffer.clear();
      return "";
    }
  }
}

void Ts940Ctl::ToggleProgramScan() {
  if (model_.onMemory || model_.transmitting || model_.lock) return;
  // The range is read from the current bank: not made up before the
  // transceiver has reported one.
  if (!model_.programScan && !model_.memoryBank) return Beep();
  model_.programScan = !model_.programScan;

  if (!model_.programScan) {
    ShowIndicator(Indicator::kProgramScan, false);
    ShowIndicator(Indicator::kHold, false);
    model_.hold = false;
    ClearPromptArea();
    model_.mode = ops_.savedScanMode;
    ShowMode();
    // The live line showed the lower edge and was left alone while the scan
    // ran: it shows the VFO's frequency again, where the scan left it.
    if (const std::optional<kenwood::Vfo> vfo = VfoOf(model_.function)) {
      shown_.panel(*vfo) = {kenwood::ReadoutFrequency(model_.vfo(*vfo).hz.value_or(model_.frequencyHz)),
                            shown_.modeSuffix};
      ShowVfoPanel();
    }
  } else {
    ShowIndicator(Indicator::kProgramScan, true);
    ops_.savedScanMode = model_.mode;

    // Read the range: channel 9 is the lower edge, channel 0 the upper.
    std::optional<kenwood::MemoryRecord> lower, upper;
    {
      struct RestorePause {
        LinkState& link;
        ~RestorePause() { link.receivePause = LinkState::kRunPause; }
      } restore{link_};
      link_.receivePause = 20;
      DiscardPendingReply();
      const std::string lowerText = ReadMemoryChannel(9);
      const std::string upperText = lowerText.empty() ? "" : ReadMemoryChannel(0);
      if (!upperText.empty()) {
        lower = kenwood::MemoryRecord::ReadTs940(lowerText);
        upper = kenwood::MemoryRecord::ReadTs940(upperText);
      }
    }

    if (!lower || !upper || lower->hz == 0 || upper->hz == 0 || lower->hz > upper->hz) {
      SetColor(ColorRole::kHighlight);
      PrintAt(15, 10, "Channel 9 or 10 does not have proper Frequency information!");
      SetColor(ColorRole::kNormal);
      Pause(2000);
      model_.programScan = false;
      ShowIndicator(Indicator::kProgramScan, false);
      ClearPromptArea();
      return;
    }

    model_.mode = lower->mode;
    ShowMode();
    const std::string lowerText = kenwood::ReadoutFrequency(lower->hz);
    const std::string upperText = kenwood::ReadoutFrequency(upper->hz);
    PrintAt(5, 66 - static_cast<int>(lowerText.size()), lowerText + shown_.modeSuffix);
    SetColor(ColorRole::kNotice);
    PrintAt(14, 20, "Only F6 or F8 will be accepted at this time.");
    PrintAt(16, 17, "Scanning between" + lowerText + " Mhz and" + upperText + " Mhz.");
    SetColor(ColorRole::kNormal);
  }

  SendCommand(kenwood::SwitchText("SC", model_.programScan));
  Pause(10);
}

void Ts940Ctl::ToggleMemoryScan() {
  if (model_.transmitting || model_.lock) return;
  model_.memoryScan = !model_.memoryScan;
  ShowIndicator(Indicator::kMemoryScan, model_.memoryScan);
  if (model_.memoryScan) {
    SetColor(ColorRole::kNotice);
    PrintAt(15, 15, "Only F7 or F8 will be accepted at this time!");
    SetColor(ColorRole::kNormal);
  } else {
    ShowIndicator(Indicator::kHold, false);  // the hold ends with the scan
    PrintAt(15, 15, std::string(44, ' '));
  }
  SendCommand(kenwood::SwitchText("MS", model_.memoryScan));
}

void Ts940Ctl::ToggleScanHold() {
  if (!model_.programScan && !model_.memoryScan) return;
  model_.hold = !model_.hold;
  ShowIndicator(Indicator::kHold, model_.hold);
  SendCommand(kenwood::SwitchText("HD", model_.hold));
  Pause(10);
}

}  // namespace ts940ctl
