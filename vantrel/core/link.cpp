// The command link to the TS-440S: the two wire forms, fixed-length answers
// under a 3-second guard, and the I/O Error box after which the program
// restarts.
//
// Everything the transceiver sends ends with ";". Answers are taken as whole
// messages of the expected length, so an IF report that the transceiver
// sends by itself in the middle of an exchange (auto-information, the knob
// being turned) neither becomes part of the answer nor shifts every later
// answer; such a report is kept for the next status update. A report or
// answer that does not read (Usable, below) is dropped and counted, never
// used; between exchanges, input that cannot begin a report is line
// noise and is dropped at once.
#include <array>
#include <string>

#include "common/serial.h"
#include "kenwood/digits.h"
#include "kenwood/messages.h"
#include "kenwood/status_report.h"
#include "vantrel/core/program.h"

namespace vantrel {

namespace {

constexpr std::int64_t kGuardMs = 3000;

// A message of one of the lengths awaited is used only when the library
// reads it: digits where its numbers are, each within its range, the
// letters of its kind. A memory answer also needs digits in its reserved
// positions, since it goes back on the wire as a memory write.
bool Usable(std::string_view message) {
  switch (message.size()) {
    case kenwood::IfReport::kLength:
      return kenwood::IfReport::Parse(message).has_value();
    case kenwood::VfoFrequency::kLength:
      return kenwood::VfoFrequency::Parse(message).has_value();
    case kenwood::MemoryRecord::kLength: {
      const auto record = kenwood::MemoryRecord::Parse(message);
      return record && kenwood::AllDigits(std::string_view(record->reserved.data(), record->reserved.size()));
    }
    default:
      return true;
  }
}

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

void Vantrel::LoseDevice() {
  p_.serial.Close();
  if (serialTrap_ != common::TrapState::kOff) serialPending_ = true;
}

std::size_t Vantrel::SerialWaiting() {
  std::size_t waiting = 0;
  if (!commandAnswer_) {
    // Between exchanges only a report can come: noise is dropped before it
    // can mark a status update.
    TakeSerialInput();
    DropNoise();
  } else {
    try {
      if (p_.serial.IsOpen()) waiting = p_.serial.Waiting();
    } catch (const common::SerialError& e) {
      if (e.kind() != common::SerialErrorKind::kDeviceFault) throw;
      LoseDevice();
    }
  }
  std::size_t n = inbox_.size() + waiting;
  if (n != serialSeen_) {
    if (serialTrap_ != common::TrapState::kOff) serialPending_ = true;
    serialSeen_ = n;
  }
  return n;
}

std::string Vantrel::SerialRead(std::size_t n) {
  SerialWaiting();
  std::string text = inbox_.substr(0, n);
  inbox_.erase(0, text.size());
  try {
    if (text.size() < n && p_.serial.IsOpen()) text += p_.serial.Read(n - text.size());
  } catch (const common::SerialError& e) {
    if (e.kind() != common::SerialErrorKind::kDeviceFault) throw;
    LoseDevice();
  }
  SerialWaiting();
  return text;
}

void Vantrel::TakeSerialInput() {
  if (!p_.serial.IsOpen()) return;
  try {
    std::size_t n = p_.serial.Waiting();
    if (n > 0) inbox_ += p_.serial.Read(n);
  } catch (const common::SerialError& e) {
    if (e.kind() != common::SerialErrorKind::kDeviceFault) throw;
    LoseDevice();
  }
}

bool Vantrel::DropNoise() {
  const std::size_t noise = kenwood::NoiseBeforeIfReport(inbox_);
  inbox_.erase(0, noise);
  noiseDropped_ += noise;
  return noise > 0;
}

void Vantrel::KeepReport(const std::string& report) {
  if (Usable(report)) {
    latestReport_ = report;
  } else {
    ++garbledDropped_;
  }
}

void Vantrel::DiscardSerialInput() {
  // Whole IF reports are kept for the status update; anything else waiting
  // (a stale or cut answer) cannot belong to the next command.
  TakeSerialInput();
  for (auto end = inbox_.find(';'); end != std::string::npos; end = inbox_.find(';')) {
    std::string message = inbox_.substr(0, end + 1);
    inbox_.erase(0, end + 1);
    if (kenwood::IfReport::IsFramed(message)) KeepReport(message);
  }
  inbox_.clear();
  SerialWaiting();
}

void Vantrel::SendPlain(std::string_view command) {
  try {
    if (p_.serial.IsOpen()) p_.serial.Write(command);
  } catch (const common::SerialError& e) {
    if (e.kind() != common::SerialErrorKind::kDeviceFault) throw;
    LoseDevice();
  }
}

void Vantrel::SendWithLineEnd(std::string_view command) {
  std::string bytes(command);
  bytes += '\r';
  SendPlain(bytes);
}

void Vantrel::SendCommand() {
  DisableKeyTraps();
  Exchange();
}

void Vantrel::Exchange() {
  DiscardSerialInput();
  SendPlain(s_.commandText);
  commandAnswer_ = true;
  ReadAnswer();
  commandAnswer_ = false;
}

void Vantrel::ReadAnswer() {
  const auto wanted = static_cast<std::size_t>(s_.answerLength);
  // A report (ReadAnswer called by the status update) or the answer to the
  // command just sent.
  const bool report = !commandAnswer_;
  // While a report is awaited, noise or a garbled report dropped meanwhile
  // means that the transceiver (or the line) did send something.
  const std::uint64_t droppedBefore = noiseDropped_ + garbledDropped_;
  const std::int64_t guard = p_.clock.NowMs() + kGuardMs;
  for (;;) {
    TakeSerialInput();
    if (report) DropNoise();
    for (auto end = inbox_.find(';'); end != std::string::npos; end = inbox_.find(';')) {
      std::string message = inbox_.substr(0, end + 1);
      inbox_.erase(0, end + 1);
      if (!report && message.size() == wanted &&
          (wanted == kenwood::IfReport::kLength || !kenwood::IfReport::IsFramed(message))) {
        if (!Usable(message)) {
          ++garbledDropped_;  // not an answer: the guard goes on
          continue;
        }
        SerialWaiting();
        s_.answer = message;
        return;
      }
      // Not the awaited answer: a report is kept (the latest one wins), a
      // fragment or anything else is dropped.
      if (kenwood::IfReport::IsFramed(message)) KeepReport(message);
      if (report) DropNoise();
    }
    SerialWaiting();
    if (report && !latestReport_.empty()) {
      s_.answer = latestReport_;
      latestReport_.clear();
      return;
    }
    // What came instead of a report was noise: no report, and no time-out
    // for a transceiver that did send something.
    const bool dropped = noiseDropped_ + garbledDropped_ != droppedBefore;
    if (report && dropped && (inbox_.empty() || p_.clock.NowMs() >= guard)) {
      s_.answer.clear();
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
  TakeSerialInput();
  s_.answer = SerialRead(inbox_.size());
  latestReport_.clear();
  DrawLinkErrorBox();
  AwaitRestartOrQuit(device_.empty() ? "the simulated TS-440S has not responded"
                                     : "the TS-440S has not responded on " + device_);
}

void Vantrel::DrawLinkErrorBox() {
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
}

void Vantrel::AwaitRestartOrQuit(const std::string& reason) {
  auto& sc = p_.screen;
  // The label line is free while the box is up: it says how to get out.
  // With no labels an untrapped F10 arrives as itself, not as "QUIT".
  std::array<std::string, 10> labels;
  for (int k = 1; k <= 10; ++k) {
    labels[static_cast<std::size_t>(k - 1)] = sc.KeyLabel(k);
    sc.SetKeyLabel(k, "");
  }
  const bool labelsShown = sc.LabelLineVisible();
  sc.SetLabelLineVisible(false);
  sc.PrintAt(25, 1, "Esc or F10: quit the Vantrel");
  // Any other key acknowledges, function keys included.
  DisableKeyTraps();
  s_.answer = WaitForKey();
  s_.restartRequested = 1;
  if (s_.answer == "\x1b" || s_.answer == common::FunctionKey(10)) {
    linkAbandoned_ = true;
    exitMessage_ = "vantrel: " + reason + "\n";
    return;
  }
  for (int k = 1; k <= 10; ++k) sc.SetKeyLabel(k, labels[static_cast<std::size_t>(k - 1)]);
  sc.SetLabelLineVisible(false);
  if (labelsShown) sc.SetLabelLineVisible(true);
}

bool Vantrel::ReportWaiting() const { return !latestReport_.empty(); }

}  // namespace vantrel
