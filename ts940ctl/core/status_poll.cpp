// The start-up commands and the status poll: replies read into the radio
// model, and the status display told what has changed.
#include <algorithm>
#include <string>

#include "kenwood/frequency_text.h"
#include "ts940ctl/core/program.h"

namespace ts940ctl {

namespace {

// The status part of an IF answer: what DecodeStatus shows, the frequency left out.
kenwood::IfReport StatusPart(kenwood::IfReport report) {
  report.frequencyHz = 0;
  return report;
}

}  // namespace

void Ts940Ctl::StartupCommands() {
  auto readVfo = [this] {
    std::string& buffer = link_.replyBuffer;
    constexpr std::size_t kLength = kenwood::IfReport::kLength;
    if (buffer.size() > kLength) buffer.erase(0, buffer.size() - kLength);
    // Anything but one whole IF answer is read as no answer at all.
    const bool whole = buffer.size() == kLength && buffer.compare(0, 2, "IF") == 0;
    const std::optional<kenwood::IfReport> report =
        whole ? kenwood::IfReport::ReadTs940(buffer) : std::nullopt;
    if (whole && !report) ++model_.droppedReplies;
    buffer.clear();
    if (report) {
      model_.statusReceived = true;
      if (auto vfo = VfoOf(report->function)) model_.NoteVfoFrequency(*vfo, report->frequencyHz, link_.linesSent);
    }
    model_.frequencyHz = report ? report->frequencyHz : 0;
    DecodeStatus(report);
  };
  SendCommand("SC0;LK0;LO;");
  CollectReply();
  SendCommand("HD0;MS0;");
  CollectReply();
  SendCommand("FN1;");
  Pause(55);
  SendCommand("IF;");
  Pause(120);
  readVfo();
  CollectReply();
  SendCommand("FN0;");
  SendCommand("IF;");
  Pause(75);
  readVfo();
}

void Ts940Ctl::PollOnce() {
  // What the buffer holds answers the poll before this one; a command sent
  // after that poll is not in it yet.
  const std::uint64_t askedAt = link_.pollLine;
  const bool predatesCommand = link_.linesSent > askedAt;
  if (predatesCommand) {
    link_.passesSinceCommand = 0;
  } else if (link_.passesSinceCommand < LinkState::kStatusCaughtUp) {
    ++link_.passesSinceCommand;
  }
  SendCommand(kenwood::kTs940PollCommand);
  NotePollSent();
  CollectReply();

  std::string& buffer = link_.replyBuffer;
  // A reply is taken only from the start of the buffer (the lock answer
  // first) and once the last character read has arrived.
  if (buffer.size() < kenwood::Ts940PollReply::kMeaningfulLength || buffer[0] != 'L') {
    buffer.clear();
    TrackReplies(false);
    return;
  }
  // Read at once: characters collected between the steps below may push the
  // buffer's older characters out. Bytes garbled on the line are not values:
  // such a reply is dropped whole.
  const std::optional<kenwood::Ts940PollReply> reply = kenwood::Ts940PollReply::Read(buffer);
  if (!reply) {
    ++model_.droppedReplies;
    buffer.clear();
    TrackReplies(false);
    return;
  }
  link_.pollAnswered = true;
  TrackReplies(true);
  const kenwood::IfReport& status = reply->status;
  if (auto vfo = VfoOf(status.function)) model_.NoteVfoFrequency(*vfo, status.frequencyHz, askedAt);
  // A reply from before the last command would undo what it did until the
  // next reply: a frequency just set would flicker back in the read-out, a
  // switch just made would be shown off for a pass. Only the next one is
  // read.
  if (predatesCommand) {
    buffer.clear();
    return;
  }
  model_.statusReceived = true;
  // The steps take microseconds: a service point looks at the port again
  // only once the clock has moved on since the last look.
  std::int64_t lookedAt = p_.clock.NowMs();
  auto serve = [&] {
    const std::int64_t now = p_.clock.NowMs();
    if (now == lookedAt) return;
    lookedAt = now;
    CollectReply();
  };
  serve();

  model_.frequencyHz = status.frequencyHz;
  serve();

  // A pass that shows a new frequency decodes nothing else: flags and status
  // are looked at in a later pass.
  const bool frequencyChanged = shown_.frequencyHz != model_.frequencyHz;
  if (frequencyChanged) {
    shown_.frequencyHz = model_.frequencyHz;
    buffer.clear();
    ShowReadout();
  }
  serve();

  if (frequencyChanged && shown_.decodes == 3 && !shown_.panelRefreshBlocked && !model_.onMemory &&
      !model_.memoryScan && !model_.programScan) {
    const std::string readout = kenwood::ReadoutFrequency(model_.frequencyHz);
    PrintAt(5, 66 - static_cast<int>(readout.size()), readout + shown_.modeSuffix);
  }
  serve();
  if (frequencyChanged) return;

  const PollFlags flags{reply->lock, reply->hold, reply->memoryScan};
  if (shown_.flags != flags) {
    shown_.flags = flags;
    DecodeFlags(*reply);
  }
  serve();

  if (shown_.status != StatusPart(status)) {
    shown_.status = StatusPart(status);
    DecodeStatus(status);
  }
  serve();
  link_.passesSinceCommand = LinkState::kStatusCaughtUp;

  buffer.clear();
}

void Ts940Ctl::TrackReplies(bool replied) {
  constexpr int kSilenceMs = 2000;
  constexpr int kNoticeRow = 24;  // a row the main screen leaves free
  if (replied) {
    link_.silentSinceMs = -1;
    if (model_.silent) PrintAt(kNoticeRow, 1, std::string(80, ' '));
    model_.silent = false;
    return;
  }
  if (link_.silentSinceMs < 0) link_.silentSinceMs = link_.lastPollMs;
  if (model_.silent || p_.clock.NowMs() - link_.silentSinceMs < kSilenceMs) return;
  std::string notice = "No reply from the transceiver on " + options_.device;
  const std::string hint = " - is it switched on and connected?";
  if (notice.size() + hint.size() <= 80) notice += hint;
  notice.resize(std::min<std::size_t>(notice.size(), 80));
  SetColor(common::ColorRole::kWarning);
  PrintAt(kNoticeRow, 1 + static_cast<int>(80 - notice.size()) / 2, notice);
  SetColor(common::ColorRole::kNormal);
  model_.silent = true;
}

void Ts940Ctl::DecodeFlags(const kenwood::Ts940PollReply& reply) {
  ApplyFlags(model_, reply);
  ShowIndicator(Indicator::kLock, model_.lock);
  ShowIndicator(Indicator::kHold, model_.hold);
  ShowIndicator(Indicator::kMemoryScan, model_.memoryScan);
  // The end of a memory scan also ends its hold, unless the programme scan
  // still runs.
  if (!model_.memoryScan && !model_.programScan) PrintAt(7, 55, std::string(4, ' '), true);
}

void Ts940Ctl::DecodeStatus(const std::optional<kenwood::IfReport>& report) {
  const bool wasOnMemory = model_.onMemory;
  ApplyStatus(model_, report);

  // The mode first as the display stood before this report: the live line
  // of the panel gets its suffix while a VFO was in use.
  ShowMode(wasOnMemory);

  // Sign, kilohertz, ".", hertz (blanks while not known); a positive offset
  // is shown once the start-up reads are done.
  const bool negative = model_.offsetHz.value_or(0) < 0;
  const std::string digits = model_.offsetHz ? kenwood::OffsetText(*model_.offsetHz).substr(1) : "    ";
  const std::string offset = (negative ? "-" : " ") + digits.substr(0, 1) + "." + digits.substr(1);
  if (negative || shown_.decodes > 1) PrintAt(5, 45, offset, true);

  ShowIndicator(Indicator::kRit, model_.rit);
  ShowIndicator(Indicator::kXit, model_.xit);
  // Without a report the send state and the VFO in use are not known: they
  // are left blank rather than shown as receive on VFO A.
  if (!model_.tuning && report) ShowIndicator(Indicator::kTransmit, model_.transmitting);
  if (!model_.memoryScan) ShowIndicator(Indicator::kProgramScan, model_.programScan);
  ShowIndicator(Indicator::kSplit, model_.split);

  const std::string bank = DigitText(model_.memoryBank);
  PrintAt(4, 37, bank, true);
  PrintAt(4, 42, DigitText(model_.memoryChannel), true);

  bool panelFilled = false;  // a VFO line of the panel shows its first frequency
  if (!report) {
    // The function is not known: the source line and the panel stay as they are.
  } else if (const std::optional<kenwood::Vfo> vfo = VfoOf(model_.function)) {
    const bool b = *vfo == kenwood::Vfo::kB;
    panelFilled = shown_.panel(*vfo).frequency.empty();
    shown_.panel(*vfo) = {kenwood::ReadoutFrequency(model_.frequencyHz), shown_.modeSuffix};
    PrintAt(4, 25, std::string(b ? " VFO-B      " : " VFO-A      ") + bank + "   ", true);
    PrintAt(19, 39, b ? "A" : "B", true);
    PrintAt(19, 6, "MEMORY", true);
    if (wasOnMemory) ClearHintLine();
  } else {
    PrintAt(4, 25, "MEMORY BANK " + bank + " CH", true);
    if (!model_.memoryScan) {
      SetColor(common::ColorRole::kHighlight);
      PrintAt(19, 6, "MEMORY", true);
      SetColor(common::ColorRole::kNormal);
    }
  }

  if (shown_.decodes < 3) {
    ++shown_.decodes;
    if (shown_.decodes == 2) {
      SetKeyboardLock(false);
      shown_.panelVfo = kenwood::Vfo::kB;
    }
  }
  // The panel follows the VFO in use and keeps both VFOs in memory operation.
  const bool memoryLayout = model_.onMemory || model_.memoryScan;
  const std::optional<kenwood::Vfo> inUse = VfoOf(model_.function);
  if (!memoryLayout && shown_.panelMemoryLayout) {
    shown_.panelMemoryLayout = false;
    ShowVfoPanel();
  }
  if (inUse && *inUse != shown_.panelVfo) {
    shown_.panelVfo = *inUse;
    ShowVfoPanel();
  } else if (panelFilled) {
    ShowVfoPanel();
  }
  if (memoryLayout && !shown_.panelMemoryLayout) {
    shown_.panelMemoryLayout = true;
    ShowVfoPanel();
  }

  ShowMode(model_.onMemory);
}

}  // namespace ts940ctl
