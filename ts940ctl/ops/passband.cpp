// VBT and slope tuning as percentages, with their bar pictures in the VFO
// panel, and the release of both controls.
#include "kenwood/digits.h"
#include "ts940ctl/core/program.h"
#include "ts940ctl/ops/op_support.h"

namespace ts940ctl {

using common::ColorRole;
using ops::kShade;
using ops::kVerticalLine;
using ops::NumericValue;

namespace {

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

}  // namespace

// Bar picture in the VFO panel: the title on row 4 with the centre line in
// column 61, the left bar ending in column 60 and the right bar from 62.
void Ts940Ctl::DrawPassbandPicture(const std::string& title, const std::string& left, const std::string& right,
                                   ColorRole leftRole, ColorRole rightRole) {
  SetColor(ColorRole::kHighlight);
  PrintAt(4, 53, title + std::string(1, kVerticalLine));
  SetColor(leftRole);
  PrintAt(5, 61 - static_cast<int>(left.size()), left);
  SetColor(ColorRole::kHighlight);
  PrintAt(5, 61, std::string(1, kVerticalLine));
  SetColor(rightRole);
  PrintAt(5, 62, right);
  SetColor(ColorRole::kNormal);
}

// Reads a percentage 1-100 at row 16, column 10; none when the line was
// empty. A refused entry beeps, shows the retry notice for a moment and asks
// again. The notices are as wide as the slope or VBT prompt they cover.
std::optional<int> Ts940Ctl::AskPercentage(const std::string& prompt, bool slope) {
  for (;;) {
    PrintAt(16, 10, "");
    const std::string typed = LineInput(prompt);
    if (typed.empty()) return std::nullopt;
    const double value = NumericValue(typed);
    const bool outOfRange = value < 1 || value > 100;
    if (!outOfRange && kenwood::AllDigits(typed)) return static_cast<int>(value);
    Beep();
    PrintAt(16, 10, RetryNotice(!slope ? 31 : outOfRange ? 34 : 32));
    Pause(kRetryPause);
    if (slope && outOfRange) SetColor(ColorRole::kNormal);
    // Blank anything typed beyond the notice; the prompt covers the rest.
    PrintAt(16, 71, std::string(10, ' '));
  }
}

void Ts940Ctl::RefuseForMode(int row, int col, const std::string& notice) {
  SetColor(ColorRole::kHighlight);
  PrintAt(row, col, notice);
  SetColor(ColorRole::kNormal);
  Pause(kNoticePause);
  ClearPromptArea();
}

void Ts940Ctl::SetVbt() {
  if (model_.mode != kenwood::Mode::kCw && model_.mode != kenwood::Mode::kFsk) {
    return RefuseForMode(15, 15, "VBT tuning is only operational in the CW or FSK modes!");
  }
  if (!ops_.vbtLocked) {
    SetColor(ColorRole::kNotice);
    PrintAt(14, 1, "If the VBT control has been operated manually, the display may not be correct.");
    SetColor(ColorRole::kNormal);
    ops_.vbtBar = kFullBar;
  }
  ClearSidePanel();
  DrawPassbandPicture("VBT     ", ops_.vbtBar, ops_.vbtBar, ColorRole::kNormal, ColorRole::kNormal);
  SetColor(ColorRole::kHighlight);
  PrintAt(20, 21, "VBT");

  const std::optional<int> percentage = AskPercentage("What percentage of bandpass do you wish (1-100%) ", false);
  if (!percentage) {
    ClearPromptArea();
    SetColor(ColorRole::kNormal);
    ClearSidePanel();
    ShowVfoPanel();
    PrintAt(20, 21, "VBT");
    return;
  }
  SetColor(ColorRole::kNormal);
  ClearPromptArea();
  ops_.vbtLocked = true;
  ops_.vbtBar = ops::ShadeBar(*percentage);
  PrintAt(5, 53, std::string(17, ' '));
  DrawPassbandPicture("VBT     ", ops_.vbtBar, ops_.vbtBar, ColorRole::kHighlight, ColorRole::kHighlight);
  SetColor(ColorRole::kNotice);
  PrintAt(25, 3, ops_.slopeLocked ? kBothLocked
                                  : "The VBT TUNE CONTROL is locked. Use ^C to return to normal operation.");
  SetColor(ColorRole::kNormal);
  PrintAt(20, 21, "VBT");
  SendCommand("VB" + ops::PassbandValue(*percentage) + ";");
  Pause(kShowPause);
  ClearSidePanel();
  ShowVfoPanel();
}

void Ts940Ctl::SetSlope() {
  // Side band only; before any report the mode is not known and not refused.
  if (model_.mode != kenwood::Mode::kNone && model_.mode != kenwood::Mode::kLsb &&
      model_.mode != kenwood::Mode::kUsb) {
    return RefuseForMode(15, 10, "Slope tuning is only available during Side Band operation!");
  }
  if (!ops_.slopeLocked) {
    SetColor(ColorRole::kNotice);
    PrintAt(14, 1, "If the SLOPE control has been operated manually, the display may not be correct.");
    ops_.lowSlopeBar = kFullBar;
    ops_.highSlopeBar = kFullBar;
  }
  ClearSidePanel();
  DrawPassbandPicture("SLOPE   ", ops_.lowSlopeBar, ops_.highSlopeBar, ColorRole::kNormal, ColorRole::kNormal);

  auto cancel = [&] {
    ClearPromptArea();
    SetColor(ColorRole::kNormal);
    ClearSidePanel();
    ShowVfoPanel();
    PrintAt(19, 21, "SLOPE T.");
  };

  bool low = false;
  for (;;) {
    SetColor(ColorRole::kHighlight);
    PrintAt(19, 21, "SLOPE T.");
    const std::string question = "Adjust the LOW or HIGH SLOPE (H/L)? ";
    PrintAt(16, 20, question);
    const std::string key = WaitKey();
    PrintAt(16, 20 + static_cast<int>(question.size()), ops::EchoText(key));
    if (ops::CancelKey(key)) return cancel();
    if (key == "L" || key == "l" || key == "H" || key == "h") {
      low = key == "L" || key == "l";
      break;
    }
    Beep();
  }

  const std::optional<int> percentage = AskPercentage(
      low ? "What percentage of LOW SLOPE tuning do you wish (1-100%) "
          : "What percentage of HIGH SLOPE tuning do you wish (1-100%) ",
      true);
  if (!percentage) return cancel();

  ClearPromptArea();
  ops_.slopeLocked = true;
  (low ? ops_.lowSlopeBar : ops_.highSlopeBar) = ops::ShadeBar(*percentage);
  PrintAt(5, 53, std::string(17, ' '));
  DrawPassbandPicture("SLOPE   ", ops_.lowSlopeBar, ops_.highSlopeBar,
                      low ? ColorRole::kHighlight : ColorRole::kNormal,
                      low ? ColorRole::kNormal : ColorRole::kHighlight);
  SetColor(ColorRole::kNotice);
  PrintAt(25, 3, ops_.vbtLocked ? kBothLocked
                                : "The SLOPE TUNE CONTROL is locked. Use ^C to return to normal operation.");
  SetColor(ColorRole::kNormal);
  PrintAt(19, 21, "SLOPE T.");
  SendCommand((low ? "SL" : "SH") + ops::PassbandValue(*percentage) + ";");
  Pause(kShowPause);
  ClearSidePanel();
  ShowVfoPanel();
}

void Ts940Ctl::ReleasePassband() {
  if (model_.transmitting) return;
  ops_.vbtLocked = false;
  ops_.slopeLocked = false;
  ops_.vbtBar.clear();
  ops_.lowSlopeBar.clear();
  ops_.highSlopeBar.clear();
  ClearStatusLine();
  SendCommand("LO;");
}

}  // namespace ts940ctl
