// Drawing the status display from the radio model: the indicators, the
// frequency read-out, the mode column and the two-VFO panel.
#include "ts940ctl/core/status_display.h"

#include <string>
#include <string_view>

#include "kenwood/frequency_text.h"
#include "ts940ctl/core/program.h"

namespace ts940ctl {

namespace {

using common::ColorRole;

// Every place an indicator has: its text when on (in its colour) and when
// off (in the normal colour). The legend places are the legend's own words,
// so that an entry lights up while its function is on.
struct IndicatorPlace {
  Indicator indicator;
  int row, col;
  std::string_view on, off;
  ColorRole onRole;
};

constexpr IndicatorPlace kIndicatorPlaces[] = {
    // indicator             row col  on          off          colour when on
    {Indicator::kLock,         4, 17, "F.LOCK",   "      ",    ColorRole::kHighlight},
    {Indicator::kLock,        11, 40, "F.LOCK",   "      ",    ColorRole::kHighlight},
    {Indicator::kLock,        21, 50, "F.LOCK",   "F.LOCK",    ColorRole::kHighlight},
    {Indicator::kHold,         7, 55, "Hold",     "    ",      ColorRole::kBlinking},
    {Indicator::kHold,        22, 21, "S. HOLD",  "S. HOLD",   ColorRole::kBlinking},
    {Indicator::kMemoryScan,   7, 46, "M/S",      "   ",       ColorRole::kHighlight},
    {Indicator::kMemoryScan,  22,  6, "M. SCAN",  "M. SCAN",   ColorRole::kHighlight},
    {Indicator::kRit,          4, 44, "RIT",      "   ",       ColorRole::kHighlight},
    {Indicator::kRit,          7, 60, "RIT",      "   ",       ColorRole::kHighlight},
    {Indicator::kRit,         19, 50, "RIT",      "RIT",       ColorRole::kHighlight},
    {Indicator::kXit,          4, 48, "XIT",      "   ",       ColorRole::kHighlight},
    {Indicator::kXit,          7, 64, "XIT",      "   ",       ColorRole::kHighlight},
    {Indicator::kXit,         20, 50, "XIT",      "XIT",       ColorRole::kHighlight},
    {Indicator::kTransmit,    11,  7, "   ",      "RCV",       ColorRole::kNormal},
    {Indicator::kTransmit,     7,  7, "SEND",     "    ",      ColorRole::kHighlight},
    {Indicator::kTransmit,    23, 50, "RECEIVE",  "SEND   ",   ColorRole::kHighlight},
    {Indicator::kTransmit,    23, 21, "RECEIVE",  "SEND   ",   ColorRole::kHighlight},
    {Indicator::kProgramScan,  7, 50, "Pg.S",     "          ", ColorRole::kHighlight},
    {Indicator::kProgramScan, 21, 21, "PG. SCAN", "PG. SCAN",  ColorRole::kHighlight},
    {Indicator::kSplit,        7, 34, "Split",    "     ",     ColorRole::kHighlight},
    {Indicator::kSplit,       10, 40, "SPLIT",    "     ",     ColorRole::kHighlight},
    {Indicator::kSplit,       22, 50, "SPLIT",    "SPLIT",     ColorRole::kHighlight},
};

}  // namespace

std::string ModeSuffix(kenwood::Mode mode) { return " " + std::string(kenwood::ModeName(mode).substr(0, 2)); }

std::string DigitText(const std::optional<int>& digit) { return digit ? std::to_string(*digit) : ""; }

void Ts940Ctl::ShowIndicator(Indicator indicator, bool on) {
  for (const IndicatorPlace& place : kIndicatorPlaces) {
    if (place.indicator != indicator) continue;
    SetColor(on ? place.onRole : ColorRole::kNormal);
    PrintAt(place.row, place.col, std::string(on ? place.on : place.off), true);
  }
  SetColor(ColorRole::kNormal);
}

void Ts940Ctl::ShowReadout() {
  const std::string readout = kenwood::ReadoutFrequency(model_.frequencyHz);
  SetColor(ColorRole::kReadout);
  PrintAt(5, 37 - static_cast<int>(readout.size()), readout);  // ends in column 36
  SetColor(ColorRole::kNormal);
}

void Ts940Ctl::ShowMode() { ShowMode(model_.onMemory); }

void Ts940Ctl::ShowMode(bool onMemory) {
  // The current mode on its row of the column, blanks on the others; a
  // report without a mode blanks all six and keeps the suffix.
  if (model_.mode != kenwood::Mode::kNone) shown_.modeSuffix = ModeSuffix(model_.mode);
  for (std::size_t i = 0; i < kModeOrder.size(); ++i) {
    const std::string name(kenwood::ModeName(kModeOrder[i]));
    const bool current = kModeOrder[i] == model_.mode;
    PrintAt(7 + static_cast<int>(i), 23, current ? name : std::string(name.size(), ' '), true);
  }
  if (shown_.decodes > 2 && !model_.memoryScan && !onMemory) PrintAt(5, 66, shown_.modeSuffix, true);
  shown_.panelRefreshBlocked = false;
}

void Ts940Ctl::ShowVfoPanel() {
  // In plain VFO operation row 5 is the VFO in use (the live line); in
  // memory operation the last VFO used is on row 4.
  const bool memory = model_.onMemory || model_.memoryScan;
  kenwood::Vfo bottom;
  if (!memory) {
    const std::optional<kenwood::Vfo> inUse = VfoOf(model_.function);
    if (!inUse) return;
    bottom = *inUse;
  } else {
    bottom = kenwood::OtherVfo(shown_.panelVfo);
  }
  const kenwood::Vfo top = kenwood::OtherVfo(bottom);
  int row = 4;
  for (kenwood::Vfo vfo : {top, bottom}) {
    const PanelLine& line = shown_.panel(vfo);
    PrintAt(row, 53, vfo == kenwood::Vfo::kA ? "V-A" : "V-B", true);
    PrintAt(row, 66 - static_cast<int>(line.frequency.size()), line.frequency + line.mode, true);
    ++row;
  }
}

}  // namespace ts940ctl
