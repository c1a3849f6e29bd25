// The status display of the main screen: its indicators, the mode column and
// the two-VFO panel, and what the display shows now, so that a poll redraws
// only what has changed and the panel keeps what it last showed of each VFO.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "kenwood/messages.h"
#include "kenwood/mode.h"
#include "kenwood/status_report.h"

namespace ts940ctl {

// What an indicator shows: each has its places on the status frame, in the
// frequency box and in the legend (the table in status_display.cpp).
enum class Indicator { kLock, kHold, kMemoryScan, kRit, kXit, kTransmit, kProgramScan, kSplit };

// The modes in the order of the mode column (rows 7 to 12) and of the mode
// menus (keys 1 to 6).
inline constexpr std::array<kenwood::Mode, 6> kModeOrder = {
    kenwood::Mode::kLsb, kenwood::Mode::kUsb, kenwood::Mode::kCw,
    kenwood::Mode::kAm,  kenwood::Mode::kFm,  kenwood::Mode::kFsk};

// " LS", " US", " CW", " AM", " FM", " FS": the mode behind a frequency.
std::string ModeSuffix(kenwood::Mode mode);

// A digit the model may not know yet (bank, channel): nothing when it does not.
std::string DigitText(const std::optional<int>& digit);

// The flags of a poll reply as last decoded.
struct PollFlags {
  bool lock, hold, memoryScan;
  bool operator==(const PollFlags&) const = default;
};

// One line of the two-VFO panel: a VFO's read-out and mode suffix.
struct PanelLine {
  std::string frequency;
  std::string mode;
};

struct StatusScreen {
  // The parts of the last poll reply decoded, so that a decode runs only
  // when its part of the reply has changed: the frequency in the read-out,
  // the flags and the IF status (its frequency left at 0). None: nothing
  // shown since the main screen was drawn.
  std::optional<std::int64_t> frequencyHz;
  std::optional<PollFlags> flags;
  std::optional<kenwood::IfReport> status;
  // The suffix of the last mode shown; a report without a mode keeps it.
  std::string modeSuffix;
  // What the panel shows of each VFO: its read-out and suffix as seen while
  // it was in use, or as entered for it.
  PanelLine panelA, panelB;
  PanelLine& panel(kenwood::Vfo vfo) { return vfo == kenwood::Vfo::kB ? panelB : panelA; }
  // The VFO the panel treats as the last used.
  kenwood::Vfo panelVfo = kenwood::Vfo::kA;
  bool panelMemoryLayout = false;  // drawn for memory operation or memory scan
  bool panelRefreshBlocked = false;  // skip the live line until the next mode shown
  // Status decodes so far, counting stops at 3: the two start-up reads bring
  // it to 2, which unlocks the keyboard; from 3 on the live line and the
  // mode suffix of the panel are kept current.
  int decodes = 0;
};

}  // namespace ts940ctl
