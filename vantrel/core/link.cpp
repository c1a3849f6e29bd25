// Everything the transceiver sends ends with ";". Answers are taken as whole
// messages of the expected length, so an IF report that the transceiver
// sends by itself in the middle of an exchange (auto-information, the knob
// being turned) neither becomes part of the answer nor shifts every later
// answer; such a report is kept for the next status update. A report or
// answer that does not read (Usable, below) is dropped and counted, never
// used; between exchanges, input that cannot begin a report is line noise
// and is dropped at once. A message is read from its end, so noise in front
// of an answer or a report costs neither, and the start of a report that is
// still arriving stays until its rest comes.
#include "vantrel/core/link.h"

#include <algorithm>
#include <utility>

#include "common/serial.h"
#include "kenwood/digits.h"
#include "kenwood/messages.h"

namespace vantrel {

namespace {

constexpr std::int64_t kGuardMs = 3000;
// How often a wait for an answer is shown.
constexpr std::int64_t kWaitViewStepMs = 100;

// The line time of n characters at 4800 baud, 10 bits each, in whole
// milliseconds (at least 1).
std::int64_t LineTimeMs(std::size_t n) {
  return std::max<std::int64_t>(1, (static_cast<std::int64_t>(n) * 10 * 1000 + 4799) / 4800);
}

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

// The last `length` characters of a message (all of it when it is not
// longer): line noise in front of a message does not cost the message.
std::string Tail(const std::string& message, std::size_t length) {
  return message.size() > length ? message.substr(message.size() - length) : message;
}

// The IF report at the end of a message, noise in front of it or not.
std::optional<std::string> FramedReport(const std::string& message) {
  std::string report = Tail(message, kenwood::IfReport::kLength);
  if (!kenwood::IfReport::IsFramed(report)) return std::nullopt;
  return report;
}

// Takes the first whole message (up to its ";") off the front of `input`.
std::optional<std::string> NextMessage(std::string& input) {
  const auto end = input.find(';');
  if (end == std::string::npos) return std::nullopt;
  std::string message = input.substr(0, end + 1);
  input.erase(0, end + 1);
  return message;
}

}  // namespace

void Link::Open(const std::string& device) {
  p_.serial.Open(common::SerialSettings{device, 4800, 1});
  device_ = device;
  serialSeen_ = 0;
  heardAtMs_ = p_.clock.NowMs();
  closedBy_.clear();
}

void Link::Close() {
  if (p_.serial.IsOpen()) p_.serial.Close();
  query_.reset();
  serialTrap_ = common::TrapState::kOff;
  updatePending_ = false;
  serialSeen_ = 0;
  inbox_.clear();
  keptReport_.reset();
}

void Link::Wait(std::int64_t deadlineMs) {
  // Input that came since the caller last looked is taken by this first
  // look, and the clock's wait would no longer see it: a key taken, or a
  // serial count or noise that changed, ends the wait at once.
  const bool keyTaken = keyboard_.Pump();
  const std::size_t serialSeen = serialSeen_;
  const std::uint64_t noiseDropped = noiseDropped_;
  SerialWaiting();
  if (keyTaken || serialSeen_ != serialSeen || noiseDropped_ != noiseDropped) return;
  p_.clock.WaitUntil(deadlineMs);
  keyboard_.Pump();
  SerialWaiting();
}

void Link::SetSerialTrap(common::TrapState state) {
  SerialWaiting();  // a change before the switch is judged by the old state
  serialTrap_ = state;
  if (state == common::TrapState::kOff) updatePending_ = false;
}

bool Link::TakeUpdatePending() {
  const bool pending = updatePending_;
  updatePending_ = false;
  return pending;
}

void Link::RequestUpdateForKeptReport() {
  if (keptReport_) updatePending_ = true;
}

void Link::LoseDevice(const common::SerialError& error) {
  // A network device's server that closed the connection (stopped, or
  // ser2net's kickolduser giving the port to another client) is named.
  const std::size_t scheme = device_.find("://");
  if (scheme != std::string::npos && std::string_view(error.what()).find("closed by the server") != std::string_view::npos) {
    closedBy_ = device_.substr(scheme + 3);
  }
  p_.serial.Close();
  if (serialTrap_ != common::TrapState::kOff) updatePending_ = true;
}

std::size_t Link::SerialWaiting() {
  std::size_t waiting = 0;
  if (!query_) {
    // Between exchanges only a report can come: noise is dropped before it
    // can mark a status update.
    TakeSerialInput();
    DropNoise();
  } else {
    try {
      if (p_.serial.IsOpen()) waiting = p_.serial.Waiting();
    } catch (const common::SerialError& e) {
      if (e.kind() != common::SerialErrorKind::kDeviceFault) throw;
      LoseDevice(e);
    }
  }
  std::size_t n = inbox_.size() + waiting;
  if (n != serialSeen_) {
    // An awaited answer is no report: reports that come with it are kept
    // and ask for the update themselves.
    if (serialTrap_ != common::TrapState::kOff && !query_) updatePending_ = true;
    serialSeen_ = n;
  }
  return n;
}

void Link::TakeSerialInput() {
  if (!p_.serial.IsOpen()) return;
  try {
    std::size_t n = p_.serial.Waiting();
    if (n > 0) {
      inbox_ += p_.serial.Read(n);
      heardAtMs_ = p_.clock.NowMs();
    }
  } catch (const common::SerialError& e) {
    if (e.kind() != common::SerialErrorKind::kDeviceFault) throw;
    LoseDevice(e);
  }
}

void Link::DropNoise() {
  const std::size_t noise = kenwood::NoiseBeforeIfReport(inbox_);
  inbox_.erase(0, noise);
  noiseDropped_ += noise;
}

bool Link::KeepReport(const std::string& report) {
  if (auto parsed = kenwood::IfReport::Parse(report)) {
    keptReport_ = parsed;
    return true;
  }
  ++garbledDropped_;
  return false;
}

void Link::DiscardSerialInput() {
  // Whole IF reports are kept for the status update; any other whole
  // message waiting (a stale answer) cannot belong to the next command.
  // What has no ";" yet stays: it may be the start of a report whose rest
  // is still on its way, and noise in front of the next answer costs
  // nothing, since answers are read from their end.
  TakeSerialInput();
  while (auto message = NextMessage(inbox_)) {
    if (const auto report = FramedReport(*message)) KeepReport(*report);
  }
  SerialWaiting();
}

void Link::SendPlain(std::string_view command) {
  try {
    if (p_.serial.IsOpen()) {
      if (query_) query_->overtaken = true;
      p_.serial.Write(command);
      lineFreeAtMs_ = std::max(lineFreeAtMs_, p_.clock.NowMs()) + LineTimeMs(command.size());
    }
  } catch (const common::SerialError& e) {
    if (e.kind() != common::SerialErrorKind::kDeviceFault) throw;
    LoseDevice(e);
  }
}

std::size_t Link::Unsent() {
  if (!p_.serial.IsOpen()) return 0;
  return p_.serial.OutputPending();
}

void Link::AwaitSent(std::size_t atMost) {
  std::size_t unsent = Unsent();
  std::int64_t movedAt = p_.clock.NowMs();
  while (unsent > atMost) {
    const std::int64_t now = p_.clock.NowMs();
    if (now - movedAt >= kGuardMs) return;
    Wait(now + LineTimeMs(unsent - atMost));
    const std::size_t left = Unsent();
    if (left < unsent) movedAt = p_.clock.NowMs();
    unsent = left;
  }
}

void Link::SendWithLineEnd(std::string_view command) {
  std::string bytes(command);
  bytes += '\r';
  SendPlain(bytes);
}

std::string Link::Exchange(std::string_view command, std::size_t length) {
  Query(command, length);
  return AwaitAnswer({}).answer;
}

void Link::Query(std::string_view command, std::size_t length) {
  DropOutstandingAnswer();
  DiscardSerialInput();
  SendPlain(command);
  // While the answer is awaited, serial input stays at the port until
  // AwaitAnswer takes it.
  query_ = Outstanding{length, p_.clock.NowMs() + kGuardMs};
}

void Link::DropOutstandingAnswer() {
  if (query_) AwaitAnswer({});
}

Link::QueryOutcome Link::AwaitAnswer(const std::function<bool()>& giveWay) {
  if (!query_) return {QueryOutcome::kOvertaken, {}};
  const std::size_t length = query_->length;
  // The view hears of the end of the wait however it ends.
  struct Viewed {
    AnswerWaitView* view;
    ~Viewed() {
      if (view) view->Ended();
    }
  } viewed{waitView_};
  const std::int64_t guard = query_->guardMs;
  const std::int64_t start = guard - kGuardMs;
  for (;;) {
    TakeSerialInput();
    while (auto message = NextMessage(inbox_)) {
      // A report when another answer is awaited is kept (the latest one
      // wins), noise in front of it or not.
      if (length != kenwood::IfReport::kLength) {
        // One that does not read may be a cut report in front of the
        // answer: the answer is looked for then.
        const auto report = FramedReport(*message);
        if (report && KeepReport(*report)) continue;
      }
      // The answer is read from the end of the message: noise in front of
      // it is dropped; a shorter fragment is dropped whole.
      std::string answer = Tail(*message, length);
      if (answer.size() == length) {
        if (!Usable(answer)) {
          ++garbledDropped_;  // not an answer: the guard goes on
          continue;
        }
        if (message->size() > length) noiseDropped_ += message->size() - length;
        const bool overtaken = query_->overtaken;
        query_.reset();
        SerialWaiting();
        if (overtaken) return {QueryOutcome::kOvertaken, {}};
        return {QueryOutcome::kAnswered, std::move(answer)};
      }
    }
    // The messages taken are counted here, so that Wait ends early only
    // for input that comes after them.
    SerialWaiting();
    const std::int64_t now = p_.clock.NowMs();
    if (now >= guard) TimeOut();
    if (giveWay && giveWay()) return {QueryOutcome::kGaveWay, {}};
    if (viewed.view) {
      viewed.view->Waited(now - start, kGuardMs);
      Wait(std::min(guard, now + kWaitViewStepMs));
    } else {
      Wait(guard);
    }
  }
}

std::optional<kenwood::IfReport> Link::AwaitReport(const std::function<bool()>& giveWay, bool* gaveWay) {
  if (gaveWay) *gaveWay = false;
  DropOutstandingAnswer();
  // Noise or a garbled report dropped meanwhile means that the transceiver
  // (or the line) did send something.
  const std::uint64_t droppedBefore = noiseDropped_ + garbledDropped_;
  const std::int64_t guard = p_.clock.NowMs() + kGuardMs;
  for (;;) {
    TakeSerialInput();
    DropNoise();
    while (auto message = NextMessage(inbox_)) {
      if (const auto report = FramedReport(*message)) KeepReport(*report);
      DropNoise();
    }
    SerialWaiting();
    if (keptReport_) return std::exchange(keptReport_, std::nullopt);
    // What came instead of a report was noise: no report, and no time-out
    // for a transceiver that did send something.
    const bool dropped = noiseDropped_ + garbledDropped_ != droppedBefore;
    if (dropped && (inbox_.empty() || p_.clock.NowMs() >= guard)) return std::nullopt;
    if (p_.clock.NowMs() >= guard) TimeOut();
    if (giveWay && giveWay()) {
      if (gaveWay) *gaveWay = true;
      return std::nullopt;
    }
    Wait(guard);
  }
}

void Link::TimeOut() {
  TakeSerialInput();
  inbox_.clear();
  SerialWaiting();
  keptReport_.reset();
  query_.reset();
  if (!closedBy_.empty()) {
    p_.serial.NoteFailure("connection closed by " + closedBy_);
    throw LinkFailure("connection closed by " + closedBy_, closedBy_);
  }
  const std::string reason = device_.empty() ? "the simulated TS-440S has not responded"
                                             : "the TS-440S has not responded on " + device_;
  p_.serial.NoteFailure(reason);
  throw LinkFailure(reason);
}

}  // namespace vantrel
