// The command link to the TS-440S: the two wire forms, fixed-length answers
// under a 3-second guard, the reports the transceiver sends by itself, the
// serial-arrival trap, and the one wait of the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "common/keyboard.h"
#include "common/platform.h"
#include "common/serial.h"
#include "kenwood/status_report.h"

namespace vantrel {

// The one failure path of vantrel. A link failure is a transceiver that has
// not answered within the guard, or a port that cannot be opened again at a
// restart. It is thrown where it is found and caught in one place, the
// restart point in Vantrel::Run, which shows the "I/O Error" box and waits
// for a key: Esc or F10 end the program there, any other key starts it
// again. Whatever was running when it was thrown is abandoned at once: an
// operation never runs its closing steps, a status update draws nothing, a
// start-up stores nothing. Nothing else is thrown this way; the normal exits
// (QUIT, Esc or F10 at that box) are returns.
class LinkFailure : public std::runtime_error {
 public:
  // reason: what the program says when the operator ends it at the box.
  // closedBy: the HOST:PORT of a network device whose server closed the
  // connection, "" for any other failure.
  explicit LinkFailure(const std::string& reason, std::string closedBy = "")
      : std::runtime_error(reason), closedBy(std::move(closedBy)) {}
  std::string closedBy;
};

// What is shown while the link waits for an answer (the start-up has a row
// for it; the main screen has none): told how long the wait has lasted, and
// that it has ended, by the answer or by the guard.
class AnswerWaitView {
 public:
  virtual ~AnswerWaitView() = default;
  virtual void Waited(std::int64_t waitedMs, std::int64_t guardMs) = 0;
  virtual void Ended() = 0;
};

class Link {
 public:
  Link(common::Platform& platform, common::TrapKeyboard& keyboard)
      : p_(platform), keyboard_(keyboard) {}

  // device: for the messages ("" for the simulated transceiver). Throws
  // common::SerialError.
  void Open(const std::string& device);
  // Closes the port; nothing the old port delivered, no trap and no kept
  // report reaches a later start.
  void Close();

  // Waits until deadlineMs (monotonic) or until a key or serial input
  // arrives, whichever is first (input that came before the call and has not
  // been looked at ends it at once); keys are taken into the trap keyboard and
  // the serial count is noted for the serial-arrival trap. Every wait of the
  // program goes through here; callers loop.
  void Wait(std::int64_t deadlineMs);

  // The two wire forms: the text only, and the text followed by CR.
  void SendPlain(std::string_view command);
  void SendWithLineEnd(std::string_view command);
  // Characters written that have not gone out on the line yet, as far as
  // the port can tell (0 when it cannot).
  std::size_t Unsent();
  // Waits as Wait does until at most `atMost` written characters are still
  // to go out. A line that does not move for the guard time is left to the
  // driver: the wait ends then, too.
  void AwaitSent(std::size_t atMost);
  // When what was written has gone out on the line, reckoned from its length
  // at 4800 baud (a pseudo-terminal or a network device cannot tell).
  std::int64_t LineFreeAtMs() const { return lineFreeAtMs_; }

  // Sends `command` and returns its answer: the first message of `length`
  // characters (";" included) that reads as such. Reports the transceiver
  // sends meanwhile are kept for the next status update. Throws LinkFailure
  // when none comes within the guard.
  std::string Exchange(std::string_view command, std::size_t length);

  // The same exchange in two halves, so that a key typed while the answer
  // arrives is served meanwhile: Query sends the command, AwaitAnswer waits
  // for its answer unless giveWay() holds first (the query stays
  // outstanding then, under the guard that started with it). A command
  // sent while the query is outstanding overtakes it: the answer may no
  // longer show the transceiver's state, so it is taken off the line and
  // dropped, and the caller asks again. Any other exchange, report wait or
  // close first takes an outstanding answer off the line and drops it
  // (overtaken too). Throws LinkFailure as Exchange does.
  void Query(std::string_view command, std::size_t length);
  struct QueryOutcome {
    enum Kind { kAnswered, kGaveWay, kOvertaken } kind;
    std::string answer;  // kAnswered
  };
  QueryOutcome AwaitAnswer(const std::function<bool()>& giveWay);
  bool QueryOutstanding() const { return query_.has_value(); }
  // The same, the answer read by the library: kenwood::IfReport,
  // VfoFrequency or MemoryRecord (Exchange returns only answers that read).
  template <class Message>
  Message Ask(std::string_view command) {
    return *Message::Parse(Exchange(command, Message::kLength));
  }
  // The next IF report, one kept during an exchange first; none when only
  // line noise or a garbled report came, or when giveWay() held before a
  // report was whole (gaveWay set then: the rest of it stays at the port).
  // Throws LinkFailure when nothing at all comes within the guard.
  std::optional<kenwood::IfReport> AwaitReport(const std::function<bool()>& giveWay = {}, bool* gaveWay = nullptr);

  // While an exchange waits for its answer, `view` (none: nullptr) is told
  // about it every tenth of a second; it is not owned.
  void SetAnswerWaitView(AnswerWaitView* view) { waitView_ = view; }

  // Serial-arrival trap: while on or held, any change of the number of
  // characters waiting marks a status update as pending.
  void SetSerialTrap(common::TrapState state);
  bool UpdatePending() const { return updatePending_; }
  // The pending update, cleared; true when there was one.
  bool TakeUpdatePending();
  // A report came while another answer was awaited: it is served by the
  // next status update, which needs no serial input to be started.
  void RequestUpdateForKeptReport();

  // When the transceiver last sent anything (or the port was opened).
  std::int64_t HeardAtMs() const { return heardAtMs_; }

  // Reports and answers dropped because they did not read, and bytes
  // dropped as line noise between exchanges.
  std::uint64_t GarbledMessagesDropped() const { return garbledDropped_; }
  std::uint64_t NoiseBytesDropped() const { return noiseDropped_; }

 private:
  std::int64_t lineFreeAtMs_ = 0;
  std::size_t SerialWaiting();
  void TakeSerialInput();
  // Drops what cannot begin a report from the front of the input.
  void DropNoise();
  // A report that came unasked, kept for the status update when it reads;
  // false (and counted) when it does not.
  bool KeepReport(const std::string& report);
  void DiscardSerialInput();
  // The device went away (unplugged, EIO): the port is closed and the link
  // counts as a silent transceiver, so the I/O Error box and the restart
  // that opens the port again follow.
  void LoseDevice(const common::SerialError& error);
  // The guard expired: what is waiting is discarded, then LinkFailure.
  [[noreturn]] void TimeOut();

  common::Platform& p_;
  common::TrapKeyboard& keyboard_;
  std::string device_;

  common::TrapState serialTrap_ = common::TrapState::kOff;
  bool updatePending_ = false;
  std::size_t serialSeen_ = 0;
  // Serial input taken from the port but not yet consumed (counted as
  // waiting), and the latest IF report that came while another answer was
  // awaited.
  std::string inbox_;
  std::optional<kenwood::IfReport> keptReport_;
  // The query whose answer is still to come, if any.
  struct Outstanding {
    std::size_t length;
    std::int64_t guardMs;
    bool overtaken = false;  // a command was sent after it
  };
  std::optional<Outstanding> query_;
  // Takes the answer of an outstanding query off the line and drops it.
  void DropOutstandingAnswer();
  AnswerWaitView* waitView_ = nullptr;
  std::uint64_t garbledDropped_ = 0;
  std::uint64_t noiseDropped_ = 0;
  std::int64_t heardAtMs_ = 0;
  // The server of a network device closed the connection: its HOST:PORT.
  std::string closedBy_;
};

}  // namespace vantrel
