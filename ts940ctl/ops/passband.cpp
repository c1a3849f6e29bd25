// VBT and slope tuning as percentages, with their bar pictures in the VFO
// panel, and the release of both controls.
#include "ts940ctl/ops/op_support.h"

namespace ts940ctl {

using ops::kShade;
using ops::kVerticalLine;
using ops::NumericValue;

namespace {

constexpr char kEsc = 27;
constexpr int kNoticePause = 1500;
constexpr int kRetryPause = 2000;
constexpr int kShowPause = 2000;

const std::string kFullBar(8, kShade);
const std::string kBothLocked =
    "Both the VBT and SLOPE TUNE CTRL'S are locked. Use ^C to return to normal.";

// "TRY AGAIN!!!" with its blanks, as wide as the line it covers.
std::string RetryNotice(int trailing) {
  return std::string(18, ' ') + "TRY AGAIN!!!" + std::string(trailing, ' ');
}

bool AllDigits(const std::string& text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

// Bar picture in the VFO panel: the title on row 4 with the centre line in
// column 61, the left bar ending in column 60 and the right bar from 62.
void Ts940Ctl::DrawPassbandPicture(const std::string& title, const std::string& left,
                                   const std::string& right, common::ColorRole leftRole,
                                   common::ColorRole rightRole) {
  SetColor(common::ColorRole::kHighlight);
  PrintAt(4, 53, title + std::string(1, kVerticalLine));
  SetColor(leftRole);
  PrintAt(5, 61 - static_cast<int>(left.size()), left);
  SetColor(common::ColorRole::kHighlight);
  PrintAt(5, 61, std::string(1, kVerticalLine));
  SetColor(rightRole);
  PrintAt(5, 62, right);
  SetColor(common::ColorRole::kNormal);
}

// Reads a percentage 1-100 at row 16, column 10; "" when the line was empty.
// A refused entry beeps, shows the retry notice for a moment and asks again.
// The notices are as wide as the slope or VBT prompt they cover.
std::string Ts940Ctl::AskPercentage(const std::string& prompt, bool slope) {
  for (;;) {
    PrintAt(16, 10, "");
    const std::string typed = LineInput(prompt);
    if (typed.empty()) return "";
    const double value = NumericValue(typed);
    const bool outOfRange = value < 1 || value > 100;
    if (!outOfRange && AllDigits(typed)) return typed;
    Beep();
    PrintAt(16, 10, RetryNotice(!slope ? 31 : outOfRange ? 34 : 32));
    Pause(kRetryPause);
    if (slope && outOfRange) SetColor(common::ColorRole::kNormal);
    // Blank anything typed beyond the notice; the prompt covers the rest.
    PrintAt(16, 71, std::string(10, ' '));
  }
}

void Ts940Ctl::SetVbt() {
  if (s_.modeCode != 3 && s_.modeCode != 6) {
    SetColor(common::ColorRole::kHighlight);
    PrintAt(15, 15, "VBT tuning is only operational in the CW or FSK modes!");
    SetColor(common::ColorRole::kNormal);
    Pause(kNoticePause);
    ClearPromptArea();
    return;
  }
  if (!s_.vbtLocked) {
    SetColor(common::ColorRole::kNotice);
    PrintAt(14, 1, "If the VBT control has been operated manually, the display may not be correct.");
    SetColor(common::ColorRole::kNormal);
    s_.vbtBar = kFullBar;
  }
  ClearSidePanel();
  DrawPassbandPicture("VBT     ", s_.vbtBar, s_.vbtBar, common::ColorRole::kNormal, common::ColorRole::kNormal);
  SetColor(common::ColorRole::kHighlight);
  PrintAt(20, 21, "VBT");

  const std::string typed = AskPercentage("What percentage of bandpass do you wish (1-100%) ", false);
  if (typed.empty()) {
    ClearPromptArea();
    SetColor(common::ColorRole::kNormal);
    ClearSidePanel();
    ShowVfoPanel();
    PrintAt(20, 21, "VBT");
    return;
  }
  SetColor(common::ColorRole::kNormal);
  const int percentage = static_cast<int>(NumericValue(typed));
  ClearPromptArea();
  s_.vbtLocked = 1;
  s_.vbtBar = ops::ShadeBar(percentage);
  PrintAt(5, 53, std::string(17, ' '));
  DrawPassbandPicture("VBT     ", s_.vbtBar, s_.vbtBar, common::ColorRole::kHighlight, common::ColorRole::kHighlight);
  SetColor(common::ColorRole::kNotice);
  PrintAt(25, 3, s_.slopeLocked ? kBothLocked
                                : "The VBT TUNE CONTROL is locked. Use ^C to return to normal operation.");
  SetColor(common::ColorRole::kNormal);
  PrintAt(20, 21, "VBT");
  SendCommand("VB" + ops::PassbandValue(percentage) + ";");
  Pause(kShowPause);
  ClearSidePanel();
  ShowVfoPanel();
}

void Ts940Ctl::SetSlope() {
  if (s_.modeCode > 2) {
    SetColor(common::ColorRole::kHighlight);
    PrintAt(15, 10, "Slope tuning is only available during Side Band operation!");
    SetColor(common::ColorRole::kNormal);
    Pause(kNoticePause);
    ClearPromptArea();
    return;
  }
  if (!s_.slopeLocked) {
    SetColor(common::ColorRole::kNotice);
    PrintAt(14, 1, "If the SLOPE control has been operated manually, the display may not be correct.");
    s_.lowSlopeBar = kFullBar;
    s_.highSlopeBar = kFullBar;
  }
  ClearSidePanel();
  DrawPassbandPicture("SLOPE   ", s_.lowSlopeBar, s_.highSlopeBar, common::ColorRole::kNormal, common::ColorRole::kNormal);

  auto cancel = [&] {
    ClearPromptArea();
    SetColor(common::ColorRole::kNormal);
    ClearSidePanel();
    ShowVfoPanel();
    PrintAt(19, 21, "SLOPE T.");
  };

  bool low = false;
  for (;;) {
    SetColor(common::ColorRole::kHighlight);
    PrintAt(19, 21, "SLOPE T.");
    const std::string question = "Adjust the LOW or HIGH SLOPE (H/L)? ";
    PrintAt(16, 20, question);
    const std::string key = WaitKey();
    PrintAt(16, 20 + static_cast<int>(question.size()), ops::EchoText(key));
    if (key.empty() || key == std::string(1, kEsc)) return cancel();
    if (key == "L" || key == "l" || key == "H" || key == "h") {
      low = key == "L" || key == "l";
      break;
    }
    Beep();
  }

  const std::string typed = AskPercentage(
      low ? "What percentage of LOW SLOPE tuning do you wish (1-100%) "
          : "What percentage of HIGH SLOPE tuning do you wish (1-100%) ",
      true);
  if (typed.empty()) return cancel();

  const int percentage = static_cast<int>(NumericValue(typed));
  ClearPromptArea();
  s_.slopeLocked = 1;
  (low ? s_.lowSlopeBar : s_.highSlopeBar) = ops::ShadeBar(percentage);
  PrintAt(5, 53, std::string(17, ' '));
  DrawPassbandPicture("SLOPE   ", s_.lowSlopeBar, s_.highSlopeBar,
                      low ? common::ColorRole::kHighlight : common::ColorRole::kNormal,
                      low ? common::ColorRole::kNormal : common::ColorRole::kHighlight);
  SetColor(common::ColorRole::kNotice);
  PrintAt(25, 3, s_.vbtLocked ? kBothLocked
                              : "The SLOPE TUNE CONTROL is locked. Use ^C to return to normal operation.");
  SetColor(common::ColorRole::kNormal);
  PrintAt(19, 21, "SLOPE T.");
  SendCommand((low ? "SL" : "SH") + ops::PassbandValue(percentage) + ";");
  Pause(kShowPause);
  ClearSidePanel();
  ShowVfoPanel();
}

void Ts940Ctl::ReleasePassband() {
  if (s_.transmitting) return;
  s_.vbtLocked = 0;
  s_.slopeLocked = 0;
  s_.vbtBar.clear();
  s_.lowSlopeBar.clear();
  s_.highSlopeBar.clear();
  ClearStatusLine();
  SendCommand("LO;");
}

}  // namespace ts940ctl
