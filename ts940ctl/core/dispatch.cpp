// The main loop: a key dispatches its operation, no key runs a status poll.
#include "ts940ctl/core/program.h"

namespace ts940ctl {

namespace {
constexpr int kF6 = 64, kF7 = 65, kF8 = 66, kF10 = 68;
}  // namespace

void Ts940Ctl::MainLoop() {
  while (!exitCode_) {
    FlushKeyboard();  // type-ahead never queues up behind an operation
    for (;;) {
      WaitForPollOrKey();  // has just collected and taken the waiting keys
      s_.keyText = heldKeys_.Empty() ? std::string() : keyboard_.ReadKey();
      if (!s_.keyText.empty()) break;
      PollOnce();
    }
    DispatchKey();
    // Silence is measured over polls: the time an operation took is not part of it.
    if (!silenceNoticeShown_) silentSinceMs_ = -1;
  }
}

// Returns when a key is waiting or the next poll is due. The poll command
// goes out again only once its reply has come in (or clearly is not coming)
// and never faster than the line can carry a reply, so an idle program
// neither floods the transceiver nor spins. The reply to the last poll is
// left in the port's buffer until one receive pause before the next poll may
// go out, and then collected in one go: the line needs most of that time to
// carry it anyway, and the program wakes a few times per reply instead of
// once per receive pause.
void Ts940Ctl::WaitForPollOrKey() {
  for (;;) {
    const std::int64_t collectFrom = lastPollMs_ + kMinPollGapMs - s_.receivePause;
    if (lastPollMs_ >= 0 && !replyCollected_ && p_.clock.NowMs() < collectFrom) {
      WaitDeaf(collectFrom);
      HoldKeys();
      if (heldKeys_.Empty()) continue;  // a key: the reply so far is collected first
    }
    CollectReply();
    HoldKeys();
    if (!heldKeys_.Empty()) return;
    if (lastPollMs_ < 0) return;
    const std::int64_t due = lastPollMs_ + (replyCollected_ ? kMinPollGapMs : kReplyTimeoutMs);
    if (p_.clock.NowMs() >= due) return;
    p_.clock.WaitUntil(due);
  }
}

void Ts940Ctl::DispatchKey() {
  const std::string& key = s_.keyText;
  const bool extended = key.size() == 2;
  const int code = extended ? static_cast<unsigned char>(key[1]) : -1;

  if (extended && s_.memoryScanOn != 0 && code != kF7 && code != kF8) return;
  if (extended && s_.programScanOn != 0 && code != kF6 && code != kF8) return;

  if (code == kF8) return ToggleScanHold();
  if (key == "*" || code == kF10) return ToggleTransmit();
  if (!extended && key.size() == 1) {
    switch (key[0]) {
      case 'R': case 'r': return ToggleRit();
      case 'X': case 'x': return ToggleXit();
      case 'L': case 'l': return ToggleLock();
      case 'S': case 's': return ToggleSplit();
      case 'V': case 'v': return ToggleVfo();
      case 'F': case 'f': return EnterFrequency();
      case 'M': case 'm': return SelectMode();
      case 'C': case 'c': return ClearOffset();
      case 'A': case 'a': return TuneAntenna();
      case 'Q': case 'q': return Quit();
      case '\x03': return ReleasePassband();
      case '+': s_.stepKeyCode = 43; s_.stepAmount = 1000; return StepFrequency();
      case '-': s_.stepKeyCode = 45; s_.stepAmount = -1000; return StepFrequency();
      default: break;
    }
  }
  if (!extended && key.size() == 1) {
    if (key[0] == '4') { s_.stepKeyCode = 52; s_.stepAmount = -10; return StepFrequency(); }
    if (key[0] == '6') { s_.stepKeyCode = 54; s_.stepAmount = 10; return StepFrequency(); }
    return;
  }
  if (!extended) return;
  switch (code) {
    case common::scan::kAltM: return MemoryToVfo();
    case 59: return ToggleMemory();        // F1
    case 63: return NextBank();            // F5
    case 61: return NextChannel();         // F3
    case kF7: return ToggleMemoryScan();
    case 67: return WriteMemory();         // F9
    case 60: return SetSlope();            // F2
    case 62: return SetVbt();              // F4
    case kF6: return ToggleProgramScan();
    case common::scan::kUp:
      s_.stepKeyCode = 72;
      return StepOffset("RU;");
    case common::scan::kLeft: s_.stepKeyCode = 75; s_.stepAmount = -1; return StepFrequency();
    case common::scan::kRight: s_.stepKeyCode = 77; s_.stepAmount = 1; return StepFrequency();
    case common::scan::kCtrlLeft: s_.stepKeyCode = 115; s_.stepAmount = -100; return StepFrequency();
    case common::scan::kCtrlRight: s_.stepKeyCode = 116; s_.stepAmount = 100; return StepFrequency();
    case common::scan::kDown:
      s_.stepKeyCode = 80;
      return StepOffset("RD;");
    default: return;
  }
}

void Ts940Ctl::Quit() {
  SetColor(common::ColorRole::kHighlight);
  PrintAt(23, 35, "QUIT", true);
  SetColor(common::ColorRole::kNormal);
  SendCommand("LO;");
  ClosePort();
  p_.screen.Clear();
  exitCode_ = 0;
}

}  // namespace ts940ctl
