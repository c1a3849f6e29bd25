// The serial link to the TS-940S: opening, writing command lines, collecting
// replies between the steps of the main flow, the counted pause, and the one
// path every failure of the running program takes.
#include "ts940ctl/core/link.h"

#include <algorithm>
#include <exception>
#include <string>

#include "ts940ctl/core/program.h"

namespace ts940ctl {

namespace {

constexpr int kHandshakeMs = 1000;
constexpr int kModemPollMs = 10;
// What the buffer keeps: one whole poll reply.
constexpr std::size_t kReplyKeep = kenwood::Ts940PollReply::kLength;
constexpr std::size_t kReadChunk = 4096;
// A line that never pauses (noise, a babbling device) must not hold the
// program in one collection: the rest is taken at the next service point.
constexpr int kMaxCollectMs = 500;
// With the network server an error screen tries again by itself after this
// many seconds, counted down on its status line.
constexpr int kUnattendedRetrySeconds = 5;

}  // namespace

LinkFailure FailureOf(const common::SerialError& e) {
  switch (e.kind()) {
    case common::SerialErrorKind::kHandshakeTimeout: return {kDeviceTimeout, e.what()};
    case common::SerialErrorKind::kDeviceFault: return {kDeviceFault, e.what()};
    default: return {kOtherFailure, e.what()};
  }
}

// The one failure path. Whatever fails while the program runs - opening the
// port, the handshake lines, a write, a read - is handed to Fail with its
// code where it happens. A line error (57) costs only the reply it garbled:
// LinkErrorHandler drops what was received, polls again, and the interrupted
// step goes on. Every other failure abandons the step: it is thrown to the
// start-up sequence (Run), where LinkErrorHandler shows its error screen and
// either resumes at the main screen or ends the program. Run also takes
// anything else that escapes as an unrecoverable failure.
void Ts940Ctl::Fail(LinkFailure failure) {
  p_.serial.NoteFailure("error " + std::to_string(failure.code) +
                        (failure.detail.empty() ? "" : ": " + failure.detail));
  if (failure.code == kLineError) {
    LinkErrorHandler(failure);
    return;
  }
  throw failure;
}

void Ts940Ctl::HoldKeys() {
  if (keyboard_.Locked()) {
    keyboard_.Flush();  // keys typed while locked are lost
  } else {
    heldKeys_.Hold();
  }
}

void Ts940Ctl::PlainPause(int ms) {
  // Keys typed meanwhile wake the wait once and stay with the platform
  // until they are read.
  const std::int64_t deadline = p_.clock.NowMs() + std::max(ms, 0);
  while (p_.clock.NowMs() < deadline) WaitDeaf(deadline);
}

bool Ts940Ctl::PauseUntilKey(int ms) {
  const std::int64_t deadline = p_.clock.NowMs() + std::max(ms, 0);
  for (;;) {
    HoldKeys();
    if (!heldKeys_.Empty()) return true;
    if (p_.clock.NowMs() >= deadline) return false;
    WaitDeaf(deadline);
  }
}

void Ts940Ctl::WaitDeaf(std::int64_t deadlineMs) {
  struct Deaf {
    common::Clock& clock;
    common::SerialPort& port;
    ~Deaf() { clock.AddWakeSource(&port); }
  } deaf{p_.clock, p_.serial};
  p_.clock.RemoveWakeSource(&p_.serial);
  p_.clock.WaitUntil(deadlineMs);
}

void Ts940Ctl::WaitModemLines() {
  if (options_.noHandshake) return;
  const std::int64_t deadline = p_.clock.NowMs() + kHandshakeMs;
  for (;;) {
    try {
      if (p_.serial.Cts() && p_.serial.Dsr()) return;
    } catch (const common::SerialError& e) {
      Fail(FailureOf(e));
    }
    const std::int64_t now = p_.clock.NowMs();
    if (now >= deadline) Fail({kDeviceTimeout, options_.device + ": CTS or DSR stayed off for 1 s"});
    HoldKeys();
    p_.clock.WaitUntil(std::min(deadline, now + kModemPollMs));
  }
}

// 4800 baud, two stop bits. The interface drops CTS when it cannot take
// more: with the handshake in force the port honours CTS before every
// character it sends.
common::SerialSettings Ts940Ctl::PortSettings() const {
  return common::SerialSettings{options_.device, 4800, 2, !options_.noHandshake};
}

void Ts940Ctl::OpenRadioPort() {
  // Esc or Q while a network device connects end the program at once. The
  // keyboard is locked meanwhile: other keys are dropped, as they would be.
  bool quit = false;
  p_.serial.SetOpenInterrupt([&] {
    for (std::string key = p_.keys.ReadKey(); !key.empty(); key = p_.keys.ReadKey()) {
      quit = quit || key == "\x1b" || key == "Q" || key == "q";
    }
    return quit;
  });
  struct OpenEnded {
    common::SerialPort& serial;
    ~OpenEnded() { serial.SetOpenInterrupt(nullptr); }
  } openEnded{p_.serial};
  try {
    p_.serial.Open(PortSettings());
  } catch (const common::SerialError& e) {
    if (quit) throw OpenAbandoned{e.what()};
    // A device that was there before and has no node now is unplugged (a
    // USB adapter): a fault the operator can mend and resume from, like the
    // fault that took it away.
    if (link_.portWasOpen && e.kind() == common::SerialErrorKind::kNoDevice) {
      Fail({kDeviceFault, e.what()});
    }
    Fail(FailureOf(e));
  }
  link_.portWasOpen = true;
  WaitModemLines();
  link_.replyBuffer.clear();
  link_.lastPollMs = -1;
  link_.replyCollected = false;
  link_.pollAnswered = false;
  link_.portOpen = true;
}

void Ts940Ctl::SendCommand(std::string_view command) {
  if (!link_.portOpen) {
    Fail({kOtherFailure, "command \"" + std::string(command) + "\" with the port closed"});
  }
  WaitModemLines();
  try {
    p_.serial.Write(std::string(command) + "\r");
  } catch (const common::SerialError& e) {
    Fail(FailureOf(e));
  }
  ++link_.linesSent;
}

void Ts940Ctl::NotePollSent() {
  link_.lastPollMs = p_.clock.NowMs();
  link_.replyCollected = false;
  link_.pollLine = link_.linesSent;
}

int Ts940Ctl::TakeReceived() {
  std::string got;
  try {
    got = p_.serial.Read(kReadChunk);
    if (got.empty()) return 0;
    if (p_.serial.TakeLineError()) return -1;
  } catch (const common::SerialError& e) {
    Fail(FailureOf(e));
  }
  std::string& buffer = link_.replyBuffer;
  buffer += got;
  if (buffer.size() > kReplyKeep) buffer.erase(0, buffer.size() - kReplyKeep);
  return static_cast<int>(got.size());
}

void Ts940Ctl::CollectReply() {
  if (!link_.portOpen || link_.collecting) return;
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{link_.collecting};
  link_.collecting = true;

  int taken = TakeReceived();
  if (taken == 0) return;
  // Keep collecting while characters follow each other more closely than
  // receivePause: one call takes a whole reply. The pause does not wake for
  // each character: what arrives meanwhile waits in the port's buffer.
  // A key typed meanwhile ends the collection at once, so that its command
  // goes out without waiting for the rest of the reply; the rest is taken at
  // the next service point. A whole poll reply is the last thing the
  // transceiver sends for a poll: nothing follows it that the pause could
  // still catch.
  const std::int64_t giveUp = p_.clock.NowMs() + kMaxCollectMs;
  bool keyWaiting = false;
  while (taken > 0 && p_.clock.NowMs() < giveUp && !PollReplyAtEnd(link_.replyBuffer)) {
    keyWaiting = PauseUntilKey(link_.receivePause);
    if (keyWaiting) break;
    taken = TakeReceived();
  }
  if (taken >= 0) {
    if (!keyWaiting) link_.replyCollected = true;
    return;
  }
  Fail({kLineError, "line error on received data"});
}

void Ts940Ctl::Pause(int counts) {
  const std::int64_t deadline = p_.clock.NowMs() + std::max(counts, 0);
  for (;;) {
    CollectReply();
    HoldKeys();
    if (p_.clock.NowMs() >= deadline) return;
    p_.clock.WaitUntil(deadline);
  }
}

void Ts940Ctl::ClosePort() {
  link_.portOpen = false;
  p_.serial.Close();
  PublishStatus();  // the server answers that the status is not known
}

void Ts940Ctl::LinkErrorHandler(const LinkFailure& failure) {
  SetKeyboardLock(false);
  switch (failure.code) {
    case kDeviceTimeout:
      PrintAt(15, 16, "An error #24 (DIVICE TIMEOUT) has been encountered.", true);
      PrintAt(16, 16, "Please ensure equipment is powered up before re-run.", true);
      // A network device or a three-wire cable never raises CTS and DSR.
      if (!options_.noHandshake) {
        PrintAt(17, 8, "No CTS/DSR (a network device, a 3-wire cable)? Try --no-handshake.", true);
      }
      break;
    case kDeviceFault:
      PrintAt(15, 20, "An error #25 (DEVICE FAULT) has occurred.", true);
      PrintAt(16, 16, "Please ensure equipment is powered up before re-run.", true);
      break;
    case kLineError:
      // Garbled reception: drop what came in and ask again.
      link_.replyBuffer.clear();
      SendCommand(kenwood::kTs940PollCommand);
      NotePollSent();
      return;
    default: {
      const std::string line1 = "An unrecoverable error has been encountered.";
      const std::string line2 = "Please re-run the program.";
      PrintAt(15, 20, line1, true);
      PrintAt(16, 29, line2, true);
      ClosePort();
      exitMessage_ = line1 + "\n" + line2 + "\n";
      if (!failure.detail.empty()) exitMessage_ += "ts940ctl: " + failure.detail + "\n";
      exitCode_ = 1;
      return;
    }
  }
  ClearStatusLine();
  SetColor(common::ColorRole::kInverse);
  PrintAt(25, 1,
          std::string(19, ' ') + "HIT ANY KEY TO RESUME  (ESC TO ABORT)" + std::string(22, ' '));
  SetColor(common::ColorRole::kNormal);
  ClosePort();
  FlushKeyboard();  // only a key pressed after the screen appeared answers it
  // Unattended (with the network server) the screen resumes by itself.
  const bool unattended = server_ != nullptr;
  const std::int64_t shownAt = p_.clock.NowMs();
  const std::int64_t resumeAt = unattended ? shownAt + 1000 * kUnattendedRetrySeconds : common::kNever;
  std::string key;
  for (;;) {
    key = ReadKeyNow();
    if (!key.empty()) break;
    RefuseRequests();  // the port is closed
    const std::int64_t now = p_.clock.NowMs();
    if (now >= resumeAt) break;
    std::int64_t wakeAt = now + 1000;
    if (unattended) {
      const int left = static_cast<int>((resumeAt - now + 999) / 1000);
      SetColor(common::ColorRole::kInverse);
      PrintAt(25, 60, "RETRY IN " + std::to_string(left) + " S");
      SetColor(common::ColorRole::kNormal);
      wakeAt = resumeAt - 1000 * (left - 1);
    }
    p_.clock.WaitUntil(wakeAt);
  }
  p_.screen.Clear();
  if (!key.empty() && key[0] == '\x1b') {
    std::string why = failure.code == kDeviceTimeout ? "error #24 (device time-out)" : "error #25 (device fault)";
    if (!failure.detail.empty()) why += ": " + failure.detail;
    if (failure.code == kDeviceTimeout && !options_.noHandshake) why += " (without CTS/DSR: --no-handshake)";
    exitMessage_ = "ts940ctl: " + why + "\n";
    exitCode_ = 1;
    return;
  }
  SetKeyboardLock(true);
}

std::string Ts940Ctl::ReadKeyNow() {
  CollectReply();
  return keyboard_.ReadKey();
}

std::string Ts940Ctl::LineInput(const std::string& prompt) {
  // The line input shows the cursor while it runs; a failure that abandons
  // it must not leave the cursor on the main screen.
  struct HideCursorOnFailure {
    common::Screen& screen;
    int failures = std::uncaught_exceptions();
    ~HideCursorOnFailure() {
      if (std::uncaught_exceptions() > failures) screen.SetCursorVisible(false);
    }
  } hide{p_.screen};
  return common::ReadLine(p_.screen, keyboard_, p_.clock, prompt, common::Screen::kCols, [this] {
    CollectReply();
    ServeRequestsInKeyWait();
  });
}

void Ts940Ctl::Beep() { p_.screen.Beep(); }

void Ts940Ctl::SetColor(common::ColorRole role) { p_.screen.SetColor(role); }

void Ts940Ctl::PrintAt(int row, int col, const std::string& text, bool lineEnd) {
  p_.screen.PrintAt(row, col, text, lineEnd);
}

}  // namespace ts940ctl
