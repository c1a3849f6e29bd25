// The main loop and the key table: a key dispatches its operation, no key
// runs a status poll.
#include <functional>
#include <vector>

#include "common/crash_unkey.h"
#include "hamlib_net/rig_server.h"
#include "ts940ctl/core/program.h"

namespace ts940ctl {

namespace {

namespace scan = common::scan;

// A key as the table names it: a character, or the scan code of an extended key.
struct KeyCode {
  bool extended;
  int code;
  bool operator==(const KeyCode&) const = default;
};
constexpr KeyCode Char(char c) { return {false, static_cast<unsigned char>(c)}; }
constexpr KeyCode Scan(int code) { return {true, code}; }

// Which running scan lets a key through. While a scan runs, only the
// extended keys of that scan and the scan hold are taken; characters always are.
enum DuringScan : unsigned { kNeitherScan = 0, kMemoryScan = 1, kProgramScan = 2, kEitherScan = 3 };

struct KeyBinding {
  KeyCode key;
  std::function<void(Ts940Ctl&)> action;
  unsigned duringScan = kNeitherScan;
};

using Action = std::function<void(Ts940Ctl&)>;

std::vector<KeyBinding> BindKeys() {
  std::vector<KeyBinding> table;
  auto bind = [&](KeyCode key, Action action, unsigned duringScan = kNeitherScan) {
    table.push_back({key, std::move(action), duringScan});
  };
  auto letter = [&](char upper, const Action& action) {  // both cases
    bind(Char(upper), action);
    bind(Char(static_cast<char>(upper - 'A' + 'a')), action);
  };
  // stepHz: the change of one step; the key's code recognises it held down.
  auto frequencyStep = [&](KeyCode key, std::int64_t stepHz) {
    bind(key, [key, stepHz](Ts940Ctl& p) { p.StepFrequency(key.code, stepHz); });
  };
  auto offsetStep = [&](KeyCode key, bool up) {
    bind(key, [key, up](Ts940Ctl& p) { p.StepOffset(key.code, up); });
  };

  bind(Scan(scan::kF8), &Ts940Ctl::ToggleScanHold, kEitherScan);
  bind(Char('*'), &Ts940Ctl::ToggleTransmit);
  bind(Scan(scan::kF10), &Ts940Ctl::ToggleTransmit);
  letter('R', &Ts940Ctl::ToggleRit);
  letter('X', &Ts940Ctl::ToggleXit);
  letter('L', &Ts940Ctl::ToggleLock);
  letter('S', &Ts940Ctl::ToggleSplit);
  letter('V', &Ts940Ctl::ToggleVfo);
  letter('F', &Ts940Ctl::EnterFrequency);
  letter('M', &Ts940Ctl::SelectMode);
  letter('C', &Ts940Ctl::ClearOffset);
  letter('A', &Ts940Ctl::TuneAntenna);
  letter('Q', &Ts940Ctl::Quit);
  bind(Char('\x03'), &Ts940Ctl::ReleasePassband);  // Ctrl-C
  frequencyStep(Char('+'), 10'000);
  frequencyStep(Char('-'), -10'000);
  frequencyStep(Char('4'), -100);
  frequencyStep(Char('6'), 100);
  bind(Scan(scan::kAltM), &Ts940Ctl::MemoryToVfo);
  bind(Scan(scan::kF1), &Ts940Ctl::ToggleMemory);
  bind(Scan(scan::kF5), &Ts940Ctl::NextBank);
  bind(Scan(scan::kF3), &Ts940Ctl::NextChannel);
  bind(Scan(scan::kF7), &Ts940Ctl::ToggleMemoryScan, kMemoryScan);
  bind(Scan(scan::kF9), &Ts940Ctl::WriteMemory);
  bind(Scan(scan::kF2), &Ts940Ctl::SetSlope);
  bind(Scan(scan::kF4), &Ts940Ctl::SetVbt);
  bind(Scan(scan::kF6), &Ts940Ctl::ToggleProgramScan, kProgramScan);
  offsetStep(Scan(scan::kUp), true);
  frequencyStep(Scan(scan::kLeft), -10);
  frequencyStep(Scan(scan::kRight), 10);
  frequencyStep(Scan(scan::kCtrlLeft), -1'000);
  frequencyStep(Scan(scan::kCtrlRight), 1'000);
  offsetStep(Scan(scan::kDown), false);
  return table;
}

const std::vector<KeyBinding>& KeyTable() {
  static const std::vector<KeyBinding> table = BindKeys();
  return table;
}

}  // namespace

void Ts940Ctl::MainLoop() {
  while (!exitCode_) {
    FlushKeyboard();  // type-ahead never queues up behind an operation
    std::string key;
    for (;;) {
      WaitForPollOrKey();  // has just collected and taken the waiting keys
      key = heldKeys_.Empty() ? std::string() : keyboard_.ReadKey();
      if (!key.empty()) break;
      PollOnce();
      PublishStatus();
    }
    DispatchKey(key);
    // Silence is measured over polls: the time an operation took is not part of it.
    if (!model_.silent) link_.silentSinceMs = -1;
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
    const std::int64_t collectFrom = link_.lastPollMs + kMinPollGapMs - link_.receivePause;
    if (link_.lastPollMs >= 0 && !link_.replyCollected && p_.clock.NowMs() < collectFrom) {
      WaitDeaf(collectFrom);
      HoldKeys();
      if (heldKeys_.Empty()) continue;  // a key: the reply so far is collected first
    }
    CollectReply();
    HoldKeys();
    if (!heldKeys_.Empty()) return;
    // Between the reply and the next poll the link is idle: the network
    // clients' set requests go out here (a new one ends the wait below),
    // once the status shows what the last command did.
    if (link_.SetsMayGo()) ServeRequests();
    if (link_.lastPollMs < 0) return;
    const std::int64_t due = link_.lastPollMs + (link_.replyCollected ? kMinPollGapMs : kReplyTimeoutMs);
    if (p_.clock.NowMs() >= due) return;
    p_.clock.WaitUntil(due);
  }
}

void Ts940Ctl::DispatchKey(const std::string& key) {
  // A key text is one character or, for an extended key, NUL and the scan code.
  if (key.size() != 1 && key.size() != 2) return;
  const KeyCode code = key.size() == 2 ? Scan(static_cast<unsigned char>(key[1])) : Char(key[0]);
  const unsigned runningScans = (model_.memoryScan ? kMemoryScan : 0u) | (model_.programScan ? kProgramScan : 0u);
  for (const KeyBinding& binding : KeyTable()) {
    if (binding.key != code) continue;
    // While a scan runs, an extended key that it does not let through does nothing.
    if (code.extended && (runningScans & ~binding.duringScan) != 0) return;
    binding.action(*this);
    return;
  }
}

void Ts940Ctl::Quit() {
  SetColor(common::ColorRole::kHighlight);
  PrintAt(23, 35, "QUIT", true);
  SetColor(common::ColorRole::kNormal);
  if (server_ != nullptr && server_->KeyedByClient()) {
    SendCommand("RX;");  // a client keyed the transmitter and has not unkeyed it
    common::NoteUnkeyed();
    unkeyedForExit_ = true;
  }
  SendCommand("LO;");
  ClosePort();
  p_.screen.Clear();
  exitCode_ = 0;
}

}  // namespace ts940ctl
