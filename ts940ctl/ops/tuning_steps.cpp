// Frequency and offset steps with their repeat windows, RIT, XIT and
// clearing the offset.
#include "ts940ctl/ops/op_support.h"

namespace ts940ctl {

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
  if (s_.memoryMode || s_.transmitting || s_.lockOn) return;
  SetColor(common::ColorRole::kHighlight);
  if (stepHz > 0) {
    PrintAt(19, 67, "INC. FREQUENCY");
    PrintAt(12, 55, "UP");
  } else {
    PrintAt(20, 67, "DEC. FREQUENCY");
    PrintAt(12, 50, "DOWN");
  }
  const int vfo = s_.vfoFunction == 0 ? 0 : 1;
  const std::string letter = vfo == 0 ? "A" : "B";

  // The run steps from the last value sent, not from a fresh status read;
  // so does a new run that starts before a poll has caught up with the last.
  long long working = vfoFrequency_[vfo].tens >= 0
                          ? vfoFrequency_[vfo].tens
                          : static_cast<long long>(ops::NumericValue(s_.frequencyField));
  do {
    working += stepHz / 10;  // in units of 10 Hz
    if (working < 0) working = 0;  // no sign on the wire
    std::string wire = std::to_string(working) + "0";
    if (wire.size() < 11) wire.insert(0, 11 - wire.size(), '0');
    SendCommand("F" + letter + wire + ";");
    NoteVfoFrequency(vfo, working, linesSent_);
  } while (KeyRepeated(repeatCode, kFrequencyPassPause));

  FlushKeyboard();
  SetColor(common::ColorRole::kNormal);
  PrintAt(19, 67, "INC. FREQUENCY");
  PrintAt(20, 67, "DEC. FREQUENCY");
  PrintAt(12, 50, std::string(7, ' '));
}

void Ts940Ctl::StepOffset(int repeatCode, bool up) {
  if (s_.transmitting) return;
  SetColor(common::ColorRole::kHighlight);
  if (up) {
    PrintAt(21, 67, "INC. OFF SET");
  } else {
    PrintAt(22, 67, "DEC. OFF SET");
  }
  do {
    SendCommand(up ? "RU;" : "RD;");
  } while (KeyRepeated(repeatCode, kOffsetPassPause));
  FlushKeyboard();
  SetColor(common::ColorRole::kNormal);
  PrintAt(21, 67, "INC. OFF SET");
  PrintAt(22, 67, "DEC. OFF SET");
}

void Ts940Ctl::ToggleRit() {
  s_.ritOn = s_.ritOn ? 0 : 1;
  ShowRitIndicator();
  SendCommand(s_.ritOn ? "RT1;" : "RT0;");
}

void Ts940Ctl::ToggleXit() {
  if (s_.transmitting) return;
  s_.xitOn = s_.xitOn ? 0 : 1;
  ShowXitIndicator();
  SendCommand(s_.xitOn ? "XT1;" : "XT0;");
}

void Ts940Ctl::ClearOffset() {
  if (ops::NumericValue(s_.offsetText) == 0) return;
  SetColor(common::ColorRole::kHighlight);
  PrintAt(23, 67, "CLR. OFF SET");
  SetColor(common::ColorRole::kNormal);
  SendCommand("RC;");
  Pause(kClearOffsetPause);
  PrintAt(23, 67, "CLR. OFF SET");
}

}  // namespace ts940ctl
