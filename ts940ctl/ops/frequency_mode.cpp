// Frequency entry for VFO A or B, VFO switching and the mode menu.
#include <algorithm>

#include "ts940ctl/ops/op_support.h"

namespace ts940ctl {

using ops::EchoText;
using ops::NumericValue;

namespace {
constexpr char kEsc = 27;
bool CancelKey(const std::string& key) { return key.empty() || key == std::string(1, kEsc); }
}  // namespace

void Ts940Ctl::EnterFrequency() {
  if (s_.memoryMode || s_.transmitting) return;
  SetColor(common::ColorRole::kHighlight);
  PrintAt(20, 35, "FREQUENCY");

  auto cancel = [&] {
    ClearPromptArea();
    SetColor(common::ColorRole::kNormal);
    PrintAt(20, 35, "FREQUENCY");
  };

  // Which VFO.
  std::string letter, typedLetter;
  for (;;) {
    const std::string question = "Which VFO (A/B)? ";
    PrintAt(14, 30, question);
    const std::string key = WaitKey();
    PrintAt(14, 30 + static_cast<int>(question.size()), EchoText(key));
    if (CancelKey(key)) {
      cancel();
      return;
    }
    if (key == "A" || key == "a" || key == "B" || key == "b") {
      typedLetter = key;
      letter = ops::UpperLetter(key);
      break;
    }
    Beep();
  }
  const int target = letter == "A" ? 0 : 1;

  // Which frequency.
  PrintAt(15, 9, "What frequency do you wish in MHZ? (One decimal point only)");
  std::string mhz;
  for (;;) {
    PrintAt(16, 25, "");
    const std::string typed = LineInput("Freq. in Mhz.");
    if (typed.empty()) {
      cancel();
      return;
    }
    CheckedFrequency checked = CheckFrequencyText(typed);
    if (checked.result == FrequencyCheck::kAccepted) {
      mhz = checked.text;
      break;
    }
    Beep();
    // Blank the refused entry (at least the usual 12 columns, all of a longer one).
    PrintAt(16, 39, std::string(std::max<std::size_t>(12, typed.size() + 1), ' '));
  }

  SetColor(common::ColorRole::kNormal);
  ClearPromptArea();
  const std::string frequencyCommand = "F" + letter + FrequencyToWire(mhz) + ";";
  s_.frequencyField = frequencyCommand.substr(5, 7);

  const bool inUse = s_.vfoFunction == target;
  bool modeChosen = false;
  if (inUse) {
    s_.modeDialogKey = typedLetter;  // the mode menu shows the key as typed
    s_.modeJoined = true;
    modeChosen = AskMode(true);
  }
  // For the VFO in use the mode goes in the same line.
  SendCommand(modeChosen ? frequencyCommand + "MD" + std::to_string(s_.modeCode) + ";" : frequencyCommand);
  NoteVfoFrequency(target, static_cast<long long>(NumericValue(s_.frequencyField)), linesSent_);
  // The mode dialog blanked the mode column; show the mode just chosen, as
  // the status poll redraws it only when the transceiver's flags change.
  if (modeChosen) ShowMode();

  FormatFrequency();
  PrintAt(20, 35, "FREQUENCY");
  if (target == 1) {
    s_.vfoBText = s_.frequencyText;
  } else {
    s_.vfoAText = s_.frequencyText;
  }
  ShowVfoPanel();
  if (inUse) {
    SetColor(common::ColorRole::kReadout);
    PrintAt(5, 37 - static_cast<int>(s_.frequencyText.size()), s_.frequencyText);
    SetColor(common::ColorRole::kNormal);
  }
}

void Ts940Ctl::ToggleVfo() {
  if (s_.memoryMode || s_.transmitting) return;
  SetColor(common::ColorRole::kHighlight);
  // The letter shown after "VFO-" is the VFO that the next press selects.
  const bool toB = s_.vfoFunction == 0;
  PrintAt(19, 39, toB ? "A" : "B");
  s_.vfoFunction = toB ? 1 : 0;
  SetColor(common::ColorRole::kNormal);
  SendCommand(toB ? "FN1;" : "FN0;");
}

void Ts940Ctl::SelectMode() {
  if (s_.memoryMode || s_.transmitting) return;
  s_.modeDialogKey.clear();
  SetColor(common::ColorRole::kHighlight);
  PrintAt(21, 35, "MODE");
  AskMode(false);
}

bool Ts940Ctl::AskMode(bool joined) {
  SetColor(common::ColorRole::kNotice);
  PrintAt(14, 22, "LSB = 1                         AM = 4");
  PrintAt(15, 22, "USB = 2                         FM = 5");
  int menuKey = 0;
  for (;;) {
    SetColor(common::ColorRole::kNotice);
    PrintAt(16, 23, "CW = 3     ");
    SetColor(common::ColorRole::kHighlight);
    PrintAt(16, 34, "Which(1-6)?");
    SetColor(common::ColorRole::kNotice);
    PrintAt(16, 45, "        FSK = 6");
    PrintAt(16, 46, EchoText(s_.modeDialogKey));
    const std::string key = WaitKey();
    if (!key.empty()) s_.modeDialogKey = key;
    PrintAt(16, 46, EchoText(key));
    if (CancelKey(key)) {
      ClearPromptArea();
      SetColor(common::ColorRole::kNormal);
      PrintAt(21, 35, "MODE");
      s_.modeJoined = false;
      return false;
    }
    menuKey = static_cast<int>(NumericValue(key));
    if (key.size() == 1 && menuKey >= 1 && menuKey <= 6) break;
    Beep();
  }

  // The menu lists AM as 4 and FM as 5; the transceiver codes FM 4, AM 5.
  s_.modeCode = menuKey == 4 ? 5 : menuKey == 5 ? 4 : menuKey;
  SetColor(common::ColorRole::kNormal);
  for (int row = 7; row <= 12; ++row) PrintAt(row, 22, std::string(7, ' '));
  PrintAt(21, 35, "MODE");
  ClearPromptArea();
  if (!joined) {
    SendCommand("MD" + std::to_string(s_.modeCode) + ";");
    ShowMode();
  }
  return true;
}

}  // namespace ts940ctl
