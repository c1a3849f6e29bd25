// What ts940ctl knows of the transceiver: decoded from its poll replies,
// changed at once by the operations that command it (the next poll corrects
// them), drawn by the status display and read by any other reader of the
// program through Ts940Ctl::model().
#pragma once

#include <cstdint>
#include <optional>

#include "kenwood/messages.h"
#include "kenwood/mode.h"
#include "kenwood/status_report.h"

namespace ts940ctl {

// One VFO as the transceiver has it once it has carried out the command lines
// sent so far: the last frequency sent to it, until a poll asked after that
// line reports otherwise. A step starts from it, because the polled frequency
// lags behind the steps just sent.
struct VfoState {
  std::optional<std::int64_t> hz;  // none before it was reported or set
  std::uint64_t asOfLine = 0;      // the number of command lines sent that it is true for
  kenwood::Mode mode = kenwood::Mode::kNone;  // as last reported while it was in use
};

struct RadioModel {
  // Whether a whole report has been decoded at all; how many replies of the
  // right shape were dropped for a field that is not digits; whether the
  // polls have gone without a whole reply for long enough to say so.
  bool statusReceived = false;
  int droppedReplies = 0;
  bool silent = false;

  // The answers to "LK;", "HD;" and "MS;".
  bool lock = false;
  bool hold = false;
  bool memoryScan = false;

  // The IF answer.
  std::int64_t frequencyHz = 0;  // of what is in use: a VFO or the memory
  // The RIT/XIT offset, bank (1-4) and channel (0-9); not known before the
  // first report, nor after a start-up read that brought none.
  std::optional<int> offsetHz;
  bool rit = false;
  bool xit = false;
  std::optional<int> memoryBank;
  std::optional<int> memoryChannel;
  bool transmitting = false;
  kenwood::Mode mode = kenwood::Mode::kNone;
  // As last reported, or as "V" and Alt-M have selected since.
  kenwood::Function function = kenwood::Function::kVfoA;
  bool programScan = false;
  bool split = false;

  // The transceiver works on a memory: reported so, or F1 has switched to it.
  bool onMemory = false;
  // The antenna tuner runs: the set transmits while it tunes, and reports of
  // send or receive are not taken meanwhile.
  bool tuning = false;

  VfoState vfoA;
  VfoState vfoB;
  VfoState& vfo(kenwood::Vfo which) { return which == kenwood::Vfo::kB ? vfoB : vfoA; }
  const VfoState& vfo(kenwood::Vfo which) const { return which == kenwood::Vfo::kB ? vfoB : vfoA; }

  // The transceiver has VFO `which` on hz as of command line asOfLine; kept
  // unless something newer is known.
  void NoteVfoFrequency(kenwood::Vfo which, std::int64_t hz, std::uint64_t asOfLine);
};

// The VFO a function works on (none for the memory), and the function of a VFO.
using kenwood::FunctionOf;
using kenwood::VfoOf;

// The LK, HD and MS answers of a poll reply into the model.
void ApplyFlags(RadioModel& model, const kenwood::Ts940PollReply& reply);
// The status of an IF answer into the model, all but its frequency: the
// frequency goes its own way (a poll decodes the status only when the
// frequency stands still). No report reads as an empty one, with bank and
// channel not known. While the tuner runs, send and receive are left as they
// are; while the memory scan runs, so is the programme scan.
void ApplyStatus(RadioModel& model, const std::optional<kenwood::IfReport>& report);

}  // namespace ts940ctl
