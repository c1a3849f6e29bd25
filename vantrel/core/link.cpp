// The command link to the TS-440S: the two wire forms, fixed-length answers
// under a 3-second guard, and the I/O Error box after which the program
// restarts.
#include <string>

#include "vantrel/core/program.h"

namespace vantrel {

namespace {
constexpr std::int64_t kGuardMs = 3000;
}  // namespace

void Vantrel::Wait(std::int64_t deadlineMs) {
  keyboard_.Pump();
  SerialWaiting();
  p_.clock.WaitUntil(deadlineMs);
  keyboard_.Pump();
  SerialWaiting();
}

void Vantrel::Pause(int counts) {
  const std::int64_t deadline = p_.clock.NowMs() + counts;
  while (p_.clock.NowMs() < deadline) Wait(deadline);
}

void Vantrel::SetSerialTrap(common::TrapState state) {
  SerialWaiting();  // a change before the switch is judged by the old state
  serialTrap_ = state;
  if (state == common::TrapState::kOff) serialPending_ = false;
}

std::size_t Vantrel::SerialWaiting() {
  if (!p_.serial.IsOpen()) return 0;
  std::size_t n = p_.serial.Waiting();
  if (n != serialSeen_) {
    if (serialTrap_ != common::TrapState::kOff) serialPending_ = true;
    serialSeen_ = n;
  }
  return n;
}

std::string Vantrel::SerialRead(std::size_t n) {
  if (!p_.serial.IsOpen()) return "";
  SerialWaiting();
  std::string text = p_.serial.Read(n);
  SerialWaiting();
  return text;
}

void Vantrel::SendPlain(std::string_view command) { p_.serial.Write(command); }

void Vantrel::SendWithLineEnd(std::string_view command) {
  std::string bytes(command);
  bytes += '\r';
  p_.serial.Write(bytes);
}

void Vantrel::SendCommand() {
  DisableKeyTraps();
  SendPlain(s_.commandText);
  ReadAnswer();
}

void Vantrel::ReadAnswer() {
  const auto wanted = static_cast<std::size_t>(s_.answerLength);
  const std::int64_t guard = p_.clock.NowMs() + kGuardMs;
  for (;;) {
    // Exactly the answer's length: more (two reports queued) never matches
    // and runs into the guard like silence does.
    if (SerialWaiting() == wanted) {
      s_.answer = SerialRead(wanted);
      return;
    }
    if (p_.clock.NowMs() >= guard) {
      LinkTimeout();
      return;
    }
    Wait(guard);
  }
}

void Vantrel::LinkTimeout() {
  s_.answer = SerialRead(SerialWaiting());
  if (s_.startupPhase != 0) {
    s_.boxTop = 3;
    s_.boxBottom = 15;
    s_.boxLeft = 29;
    s_.boxRight = 53;
    p_.screen.Clear();
    DrawBox();
  } else {
    s_.boxTop = 12;
    s_.boxBottom = 24;
    s_.boxLeft = 1;
    s_.boxRight = 25;
    ClearBox();
  }
  for (int i = 0; i < 3; ++i) p_.screen.Beep();
  const int top = s_.boxTop;
  const int left = s_.boxLeft;
  p_.screen.PrintAt(top + 1, left + 8, "I/O Error");
  p_.screen.PrintAt(top + 3, left + 2, "The TS-440S has not");
  p_.screen.PrintAt(top + 4, left + 2, "responded to a Vantrel");
  p_.screen.PrintAt(top + 5, left + 2, "command.");
  p_.screen.PrintAt(top + 7, left + 2, "Press a key when you  ");
  p_.screen.PrintAt(top + 8, left + 2, "are ready to restart");
  p_.screen.PrintAt(top + 9, left + 2, "the Vantrel.");
  // Any key acknowledges, function keys included.
  DisableKeyTraps();
  s_.answer = WaitForKey();
  s_.restartRequested = 1;
}

}  // namespace vantrel
