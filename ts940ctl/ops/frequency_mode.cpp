// Frequency entry for VFO A or B, VFO switching and the mode menu.
#include <algorithm>

#include "kenwood/frequency_text.h"
#include "ts940ctl/core/program.h"
#include "ts940ctl/ops/op_support.h"

namespace ts940ctl {

using common::ColorRole;
using ops::CancelKey;
using ops::EchoText;

void Ts940Ctl::EnterFrequency() {
  if (model_.onMemory || model_.transmitting) return;
  SetColor(ColorRole::kHighlight);
  PrintAt(20, 35, "FREQUENCY");

  auto cancel = [&] {
    ClearPromptArea();
    SetColor(ColorRole::kNormal);
    PrintAt(20, 35, "FREQUENCY");
  };

  // Which VFO.
  const std::optional<std::string> typedLetter =
      AskKey(14, 30, "Which VFO (A/B)? ", [](const std::string& k) { return ops::VfoKey(k).has_value(); });
  if (!typedLetter) return cancel();
  const kenwood::Vfo target = *ops::VfoKey(*typedLetter);

  // Which frequency.
  PrintAt(15, 9, "What frequency do you wish in MHZ? (One decimal point only)");
  const std::optional<std::int64_t> hz = AskFrequency({16, "Freq. in Mhz.", 39, 12, 12});
  if (!hz) return cancel();

  SetColor(ColorRole::kNormal);
  ClearPromptArea();
  // For the VFO in use the mode goes in the same line.
  std::optional<kenwood::Mode> mode;
  if (VfoOf(model_.function) == target) {
    ops_.modeDialogKey = *typedLetter;  // the mode menu shows the key as typed
    mode = AskMode();
  }
  SetVfoFrequency(target, *hz, mode);
  PrintAt(20, 35, "FREQUENCY");
}

bool Ts940Ctl::SetVfoFrequency(kenwood::Vfo vfo, std::int64_t hz, std::optional<kenwood::Mode> mode) {
  if (model_.onMemory || model_.transmitting) return false;
  const bool inUse = VfoOf(model_.function) == vfo;
  std::string line = kenwood::VfoFrequency{vfo, hz}.Encode();
  if (mode) {
    model_.mode = *mode;
    line += kenwood::ModeCommand(*mode);
  }
  SendCommand(line);
  model_.NoteVfoFrequency(vfo, hz, link_.linesSent);
  if (inUse) model_.frequencyHz = hz;
  // A mode dialog blanked the mode column; show the mode just chosen, as
  // the status poll redraws it only when the transceiver's flags change.
  if (mode) ShowMode();
  shown_.panel(vfo).frequency = kenwood::ReadoutFrequency(hz);
  ShowVfoPanel();
  if (inUse) {
    shown_.frequencyHz = hz;  // a poll redraws the read-out only from a newer frequency
    ShowReadout();
  }
  return true;
}

std::optional<std::int64_t> Ts940Ctl::AskFrequency(const ops::FrequencyQuestion& question) {
  for (;;) {
    PrintAt(question.row, 25, "");
    const std::string typed = LineInput(question.prompt);
    if (typed.empty()) return std::nullopt;
    const ops::CheckedFrequency checked = ops::CheckFrequencyText(typed);
    if (checked.result == ops::FrequencyCheck::kAccepted) return checked.hz;
    Beep();
    // Blank the refused entry (at least the usual width, all of a longer one).
    const std::size_t width = checked.result == ops::FrequencyCheck::kOutOfRange ? question.outOfRangeWidth
                                                                                  : question.badCharacterWidth;
    PrintAt(question.row, question.blankCol, std::string(std::max(width, typed.size() + 1), ' '));
  }
}

void Ts940Ctl::ToggleVfo() {
  if (model_.onMemory || model_.transmitting) return;
  SelectVfo(model_.function != kenwood::Function::kVfoA ? kenwood::Vfo::kA : kenwood::Vfo::kB);
}

bool Ts940Ctl::SelectVfo(kenwood::Vfo vfo) {
  if (model_.onMemory || model_.transmitting) return false;
  // The letter shown after "VFO-" is the VFO that the next press selects.
  SetColor(ColorRole::kHighlight);
  PrintAt(19, 39, vfo == kenwood::Vfo::kB ? "A" : "B");
  model_.function = FunctionOf(vfo);
  SetColor(ColorRole::kNormal);
  SendCommand(kenwood::FunctionCommand(model_.function));
  return true;
}

void Ts940Ctl::SelectMode() {
  if (model_.onMemory || model_.transmitting) return;
  ops_.modeDialogKey.clear();
  SetColor(ColorRole::kHighlight);
  PrintAt(21, 35, "MODE");
  if (const std::optional<kenwood::Mode> mode = AskMode()) SetMode(*mode);
}

bool Ts940Ctl::SetMode(kenwood::Mode mode) {
  if (model_.onMemory || model_.transmitting) return false;
  model_.mode = mode;
  SendCommand(kenwood::ModeCommand(mode));
  ShowMode();
  return true;
}

bool Ts940Ctl::SetOtherVfoMode(kenwood::Mode mode) {
  if (model_.onMemory || model_.transmitting) return false;
  const kenwood::Vfo inUse = VfoInUse();
  const kenwood::Vfo other = kenwood::OtherVfo(inUse);
  VfoState& state = model_.vfo(other);
  if (state.mode == mode) return true;
  // One line: no poll reply can come between the switches, and the reply to
  // a poll sent before it is not decoded for the function.
  SendCommand(kenwood::FunctionCommand(FunctionOf(other)) + kenwood::ModeCommand(mode) +
              kenwood::FunctionCommand(FunctionOf(inUse)));
  state.mode = mode;
  return true;
}

std::optional<kenwood::Mode> Ts940Ctl::AskMode() {
  SetColor(ColorRole::kNotice);
  PrintAt(14, 22, "LSB = 1                         AM = 4");
  PrintAt(15, 22, "USB = 2                         FM = 5");
  std::optional<kenwood::Mode> mode;
  for (;;) {
    SetColor(ColorRole::kNotice);
    PrintAt(16, 23, "CW = 3     ");
    SetColor(ColorRole::kHighlight);
    PrintAt(16, 34, "Which(1-6)?");
    SetColor(ColorRole::kNotice);
    PrintAt(16, 45, "        FSK = 6");
    PrintAt(16, 46, EchoText(ops_.modeDialogKey));
    const std::string key = WaitKey();
    if (!key.empty()) ops_.modeDialogKey = key;
    PrintAt(16, 46, EchoText(key));
    if (CancelKey(key)) {
      ClearPromptArea();
      SetColor(ColorRole::kNormal);
      PrintAt(21, 35, "MODE");
      return std::nullopt;
    }
    mode = ops::MenuMode(key);
    if (mode) break;
    Beep();
  }

  model_.mode = *mode;
  SetColor(ColorRole::kNormal);
  for (int row = 7; row <= 12; ++row) PrintAt(row, 22, std::string(7, ' '));
  PrintAt(21, 35, "MODE");
  ClearPromptArea();
  return mode;
}

}  // namespace ts940ctl
