// INCR (F4) and the cursor keys: RIT and XIT switches, the offset (stepped
// in 10 Hz units by "ru;"/"rd;") and single steps of the VFO in use. The
// status in the model and the VFO answer the display was built from are
// changed at once, so that the screen shows the new values before the
// transceiver reports them; its next report replaces them.
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "kenwood/frequency_text.h"
#include "kenwood/messages.h"
#include "vantrel/core/program.h"
#include "vantrel/ops/op_helpers.h"
#include "vantrel/ui/progress_line.h"

namespace vantrel {

namespace {
// The offset keys keep the offset within +-1270 Hz.
constexpr int kOffsetStepLimitHz = 1260;
constexpr int kOffsetStepHz = 10;
// Between two offset steps of a typed offset.
constexpr int kStepPauseMs = 25;
}  // namespace

void Vantrel::IncrementTune() {
  constexpr std::string_view kLetters = "RTCQ";
  const MenuPrompt at = OpenOperationMenu(kLetters, kMenuIncr, true);
  const FieldEntry entry =
      ops::AskUntilValid(*this, ops::SelectionField(at, kLetters, 5, FieldKind::kIncrement), [] {});
  switch (ChoiceIndex(kLetters, entry.letter)) {
    case 1:
      SetRit(!model_.rit());
      break;
    case 2:
      SetXit(!model_.xit());
      break;
    case 3:
      ClearOffset();
      break;
    default:  // Quit, nothing, or a step in kilohertz
      if (entry.kilohertz) {
        // Up to 254 steps of 25 ms: a run of a second or more is counted
        // below the pull-down.
        std::optional<ProgressLine> progress;
        StepOffsetTo(std::lround(*entry.kilohertz * 100), [&](long done, long count) {
          if (!progress && count * kStepPauseMs >= 1000) {
            progress.emplace(p_.screen, kPanelProgressPlace, "Stepping", static_cast<int>(count));
          }
          if (progress) progress->Show(static_cast<int>(done));
        });
      }
      break;
  }
  CloseOperationMenu();
}

void Vantrel::SetRit(bool on) {
  SendPlain(kenwood::SwitchText("rt", on));
  model_.EditableStatus().rit = on;
}

void Vantrel::SetXit(bool on) {
  SendPlain(kenwood::SwitchText("xt", on));
  model_.EditableStatus().xit = on;
}

void Vantrel::ClearOffset() {
  SendPlain("rc;");
  model_.EditableStatus().offsetHz = 0;
  ShowIncrementStatus(p_.screen, model_, display_);
}

void Vantrel::StepOffsetTo(long target, const std::function<void(long done, long count)>& stepped) {
  const double steps = static_cast<double>(target) - model_.offsetHz() / 1000.0 * 100;
  model_.EditableStatus().offsetHz = static_cast<int>(target) * kOffsetStepHz;
  const long count = std::lround(std::fabs(steps));
  for (long i = 0; i < count; ++i) {
    SendPlain(steps < 0 ? "rd;" : "ru;");
    if (stepped) stepped(i + 1, count);
    Pause(kStepPauseMs);
  }
}

void Vantrel::OffsetStepUp() {
  const int offset = model_.offsetHz();
  if (offset > kOffsetStepLimitHz) return;
  SendPlain("ru;");
  model_.EditableStatus().offsetHz = offset + kOffsetStepHz;
  ShowIncrementStatus(p_.screen, model_, display_);
}

void Vantrel::OffsetStepDown() {
  const int offset = model_.offsetHz();
  if (offset < -kOffsetStepLimitHz) return;
  SendWithLineEnd("rd;");
  model_.EditableStatus().offsetHz = offset - kOffsetStepHz;
  ShowIncrementStatus(p_.screen, model_, display_);
}

void Vantrel::VfoStepUp() {
  if (model_.function() == kenwood::Function::kMemory) return;
  SendPlain("up;");
  StepVfoReadout(1);
}

void Vantrel::VfoStepDown() {
  if (model_.function() == kenwood::Function::kMemory) return;
  SendPlain("dn;");
  StepVfoReadout(-1);
}

// Moves the read-out of the VFO in use by one step (tens of hertz, ten of
// them in FM and AM) without waiting for the transceiver's report.
void Vantrel::StepVfoReadout(int step) {
  keyboard_.DropStrayKey();  // one auto-repeat key less to serve
  const auto vfo = model_.VfoInUse();
  if (!vfo) return;
  auto& shown = display_.vfoAnswer[static_cast<std::size_t>(*vfo)];
  // Before the first "fa;"/"fb;" answer there is no frequency to move.
  if (!shown) return;
  const kenwood::Mode mode = model_.status ? model_.status->mode : kenwood::Mode::kNone;
  if (mode == kenwood::Mode::kFm || mode == kenwood::Mode::kAm) step *= 10;
  // The digits from 10 MHz to 10 Hz, in tens of hertz.
  constexpr std::int64_t kFieldUnits = 10'000'000;
  const std::int64_t tens = std::clamp<std::int64_t>(shown->hz / 10 % kFieldUnits + step, 0, kFieldUnits - 1);
  // The hertz digit becomes 1, which the transceiver never reports, so that
  // its next answer is seen as a change and redraws the read-outs.
  shown->hz = shown->hz / (10 * kFieldUnits) * (10 * kFieldUnits) + tens * 10 + 1;
  const std::string display = kenwood::DisplayFrequency(tens * 10);
  const std::string withOffset = WithOffset(display, model_.offsetHz());
  // The switches as reported, not as INCR may have set them since.
  const bool rit = model_.lastReport && model_.lastReport->rit;
  const bool xit = model_.lastReport && model_.lastReport->xit;
  p_.screen.PrintAt(2, 26, display);
  p_.screen.PrintAt(3, 5, rit ? withOffset : display);
  if (model_.split) return;
  p_.screen.PrintAt(7, 5, xit ? withOffset : display);
}

}  // namespace vantrel
