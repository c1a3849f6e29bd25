// Frequency and offset steps with their repeat windows, RIT, XIT and
// clearing the offset.
#include <algorithm>

#include "ts940ctl/core/program.h"

namespace ts940ctl {

using common::ColorRole;

namespace {

constexpr int kRepeatPasses = 5;
constexpr int kFrequencyPassPause = 55;
constexpr int kOffsetPassPause = 70;
constexpr int kClearOffsetPause = 400;

// Code of the key for the repeat check: the scan code of an extended key,
// the character code otherwise (the last character in both cases).
int LastCode(const std::string& key) {
  return key.empty() ? -1 : static_cast<unsigned char>(key.back());
}

}  // namespace

// The repeat window of a step run: five passes of a flush, a pause and one
// key read; true as soon as the key of the run comes again (auto-repeat of a
// held key), any other key is dropped.
bool Ts940Ctl::KeyRepeated(int repeatCode, int passPause) {
  for (int pass = 0; pass < kRepeatPasses; ++pass) {
    FlushKeyboard();
    Pause(passPause);
    if (LastCode(ReadKeyNow()) == repeatCode) return true;
  }
  return false;
}

void Ts940Ctl::StepFrequency(int repeatCode, std::int64_t stepHz) {
  if (model_.onMemory || model_.transmitting || model_.lock) return;
  const kenwood::Vfo vfo = model_.function == kenwood::Function::kVfoA ? kenwood::Vfo::kA : kenwood::Vfo::kB;
  // A step needs a frequency to step from: none is made up before the
  // transceiver has reported one or one has been sent.
  if (!model_.vfo(vfo).hz) return Beep();
  SetColor(ColorRole::kHighlight);
  if (stepHz > 0) {
    PrintAt(19, 67, "INC. FREQUENCY");
    PrintAt(12, 55, "UP");
  } else {
    PrintAt(20, 67, "DEC. FREQUENCY");
    PrintAt(12, 50, "DOWN");
  }

  // The run steps from the last value sent, not from a fresh status read;
  // so does a new run that starts before a poll has caught up with the last.
  std::int64_t working = *model_.vfo(vfo).hz;
  do {
    working = std::max<std::int64_t>(working + stepHz, 0);  // no sign on the wire
    SendCommand(kenwood::VfoFrequency{vfo, working}.Encode());
    model_.NoteVfoFrequency(vfo, working, link_.linesSent);
  } while (KeyRepeated(repeatCode, kFrequencyPassPause));

  FlushKeyboard();
  SetColor(ColorRole::kNormal);
  PrintAt(19, 67, "INC. FREQUENCY");
  PrintAt(20, 67, "DEC. FREQUENCY");
  PrintAt(12, 50, std::string(7, ' '));
}

void Ts940Ctl::StepOffset(int repeatCode, bool up) {
  if (model_.transmitting) return;
  SetColor(ColorRole::kHighlight);
  if (up) {
    PrintAt(21, 67, "INC. OFF SET");
  } else {
    PrintAt(22, 67, "DEC. OFF SET");
  }
  do {
    SendCommand(up ? "RU;" : "RD;");
  } while (KeyRepeated(repeatCode, kOffsetPassPause));
  FlushKeyboard();
  SetColor(ColorRole::kNormal);
  PrintAt(21, 67, "INC. OFF SET");
  PrintAt(22, 67, "DEC. OFF SET");
}

void Ts940Ctl::ToggleRit() { SetRit(!model_.rit); }

void Ts940Ctl::SetSwitch(bool RadioModel::*flag, Indicator indicator, std::string_view letters, bool on) {
  model_.*flag = on;
  ShowIndicator(indicator, on);
  SendCommand(kenwood::SwitchText(letters, on));
}

bool Ts940Ctl::SetRit(bool on) {
  SetSwitch(&RadioModel::rit, Indicator::kRit, "RT", on);
  return true;
}

void Ts940Ctl::ToggleXit() { SetXit(!model_.xit); }

bool Ts940Ctl::SetXit(bool on) {
  if (model_.transmitting) return false;
  SetSwitch(&RadioModel::xit, Indicator::kXit, "XT", on);
  return true;
}

bool Ts940Ctl::ClearOffset() {
  if (model_.offsetHz.value_or(0) == 0) return false;  // the offset shown is zero
  SetColor(ColorRole::kHighlight);
  PrintAt(23, 67, "CLR. OFF SET");
  SetColor(ColorRole::kNormal);
  SendCommand("RC;");
  Pause(kClearOffsetPause);
  PrintAt(23, 67, "CLR. OFF SET");
  return true;
}

}  // namespace ts940ctl
