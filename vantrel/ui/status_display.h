// The status display of the main screen: the receive and transmit
// read-outs, the source list (VFO A, VFO B and the current memory channel's
// halves, laid out by one of 14 rows) and the increment line. What it
// shows is drawn from the radio model; what it last drew is kept here, so
// that a line is rebuilt only when its answer changed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/screen.h"
#include "kenwood/messages.h"
#include "kenwood/mode.h"
#include "vantrel/core/radio_model.h"

namespace vantrel {

// One line of the source list, 16 characters: the frequency in display form
// (blank when none), a blank, the mode name, a blank, the mark ("VA", "VB"
// or the memory channel).
struct SourceLine {
  std::optional<std::int64_t> hz;
  std::optional<kenwood::Mode> mode;  // none: no mode written since the start
  std::string mark = "  ";
  std::string Text() const;
};

// The lines of the source list by their number in the layout table.
enum SourceLineIndex { kLineVfoA = 0, kLineVfoB = 1, kLineMemoryReceive = 2, kLineMemoryTransmit = 3 };

// The source list layouts: 14 rows of five (label code, source code) pairs,
// the lines from top to bottom. Label codes 0 "TR ", 1 "RX ", 2 "TX ", 3 a
// rule; source codes 0-3 the source lines, 4 a rule. Rows: VFO A (0-3),
// VFO B (4-7), memory (8-13); within each, simplex or split and a channel
// below 90 or one with a transmit half.
extern const std::array<std::array<std::array<int, 2>, 5>, 14> displayLayoutTable;

struct StatusDisplay {
  StatusDisplay() { StartAfresh(); }
  // Every line blank but for its mark, and nothing read: at each start.
  void StartAfresh();

  std::array<SourceLine, 4> lines;
  // The VFO answers the lines were built from, by kenwood::Vfo; a VFO step
  // moves the one in use ahead of the transceiver. None: nothing read since
  // the start, so the first answer always rebuilds its line.
  std::array<std::optional<kenwood::VfoFrequency>, 2> vfoAnswer;
  // The memory answers the lines were built from, by kenwood::MemoryHalf,
  // and the channel they belong to.
  std::array<std::optional<kenwood::MemoryRecord>, 2> memory;
  std::optional<int> memoryChannel;
  int layoutRow = 0;

  // The answer to "fa;" or "fb;": its line is rebuilt when the answer
  // changed, and takes the VFO's mode then or when a report brought a new
  // mode for the VFO in use.
  void ShowVfo(std::size_t line, const kenwood::VfoFrequency& answer, kenwood::Mode mode, bool modeReported);
  // A memory answer of the current channel: its line is rebuilt unless the
  // answer and the channel are the ones shown.
  void ShowMemory(kenwood::MemoryHalf half, int channel, const kenwood::MemoryRecord& record);
  // The layout row of the model's function, split and channel.
  void ChooseLayout(const RadioModel& model);
  // Labelled lines (3 or 4) of the layout shown.
  int LabelledLines() const;
};

// A display frequency moved by an offset in hertz, never below 0; a blank
// one counts as 0 Hz.
std::string WithOffset(std::string_view display, int offsetHz);

// The whole status display: source list, read-outs, increment line.
void ShowStatus(common::Screen& screen, const RadioModel& model, const StatusDisplay& display);
// The increment line alone; the cursor stays where it was.
void ShowIncrementStatus(common::Screen& screen, const RadioModel& model, const StatusDisplay& display);

}  // namespace vantrel
