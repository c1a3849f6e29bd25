#include "vantrel/ui/status_display.h"

#include <algorithm>

#include "kenwood/digits.h"
#include "kenwood/frequency_text.h"
#include "vantrel/ui/main_screen.h"

namespace vantrel {

const std::array<std::array<std::array<int, 2>, 5>, 14> displayLayoutTable = {{
    {{{0, 0}, {3, 4}, {0, 1}, {0, 2}, {3, 4}}},
    {{{0, 0}, {3, 4}, {0, 1}, {1, 2}, {2, 3}}},
    {{{1, 0}, {2, 1}, {3, 4}, {0, 2}, {3, 4}}},
    {{{1, 0}, {2, 1}, {3, 4}, {1, 2}, {2, 3}}},
    {{{0, 1}, {3, 4}, {0, 0}, {0, 2}, {3, 4}}},
    {{{0, 1}, {3, 4}, {0, 0}, {1, 2}, {2, 3}}},
    {{{1, 1}, {2, 0}, {3, 4}, {0, 2}, {3, 4}}},
    {{{1, 1}, {2, 0}, {3, 4}, {1, 2}, {2, 3}}},
    {{{0, 2}, {3, 4}, {0, 0}, {0, 1}, {3, 4}}},
    {{{1, 2}, {2, 3}, {3, 4}, {0, 0}, {0, 1}}},
    {{{0, 2}, {3, 4}, {1, 0}, {2, 1}, {3, 4}}},
    {{{1, 2}, {2, 3}, {3, 4}, {1, 0}, {2, 1}}},
    {{{0, 2}, {3, 4}, {1, 1}, {2, 0}, {3, 4}}},
    {{{1, 2}, {2, 3}, {3, 4}, {1, 1}, {2, 0}}},
}};

namespace {

constexpr char kRule = '\xC4';
constexpr int kRuleLabel = 3;

// The increment line: which of RIT and XIT are on, and the offset as
// "+0.12" (sign and kilohertz with two decimals).
std::string IncrementLine(const RadioModel& model) {
  const char* word = model.rit() ? (model.xit() ? "TR" : "RX") : (model.xit() ? "TX" : "No");
  const std::string offset = kenwood::OffsetText(model.offsetHz());
  return std::string(word) + " Increment.." + offset.substr(0, 2) + "." + offset.substr(2, 2);
}

}  // namespace

std::string SourceLine::Text() const {
  std::string text = hz ? kenwood::DisplayFrequency(*hz) : Repeat(9, ' ');
  text += ' ';
  text += mode ? kenwood::PaddedModeName(*mode) : "   ";
  text += ' ';
  text += mark;
  return text;
}

void StatusDisplay::StartAfresh() {
  lines = {};
  lines[kLineVfoA].mark = "VA";
  lines[kLineVfoB].mark = "VB";
  vfoAnswer = {};
  memory = {};
  memoryChannel.reset();
}

void StatusDisplay::ShowVfo(std::size_t line, const kenwood::VfoFrequency& answer, kenwood::Mode mode,
                            bool modeReported) {
  const bool answerChanged = vfoAnswer[line] != answer;
  if (!answerChanged && !modeReported) return;
  SourceLine& l = lines[line];
  if (answerChanged) {
    vfoAnswer[line] = answer;
    l.hz = answer.hz;
  }
  l.mode = mode;
}

void StatusDisplay::ShowMemory(kenwood::MemoryHalf half, int channel, const kenwood::MemoryRecord& record) {
  const auto h = static_cast<std::size_t>(half);
  if (memory[h] == record && memoryChannel == channel) return;
  memoryChannel = channel;
  memory[h] = record;
  SourceLine& l = lines[kLineMemoryReceive + h];
  l.hz = record.hz;
  l.mark = kenwood::FixedDigits(channel, 2);
  l.mode = record.mode;
}

void StatusDisplay::ChooseLayout(const RadioModel& model) {
  int row = 2 * (model.split ? 1 : 0) + (model.ChannelHasTransmitHalf() ? 1 : 0) +
            4 * static_cast<int>(model.function());
  if ((row == 10 || row == 11) && model.lastVfo == kenwood::Vfo::kB) row += 2;
  layoutRow = row;
}

int StatusDisplay::LabelledLines() const {
  const auto& layout = displayLayoutTable[static_cast<std::size_t>(layoutRow)];
  return static_cast<int>(std::count_if(layout.begin(), layout.end(),
                                        [](const auto& pair) { return pair[0] != kRuleLabel; }));
}

std::string WithOffset(std::string_view display, int offsetHz) {
  const std::int64_t hz = kenwood::ParseDisplayFrequency(display).value_or(0);
  return kenwood::DisplayFrequency(std::clamp<std::int64_t>(hz + offsetHz, 0, kenwood::kMaxWireHz));
}

void ShowStatus(common::Screen& screen, const RadioModel& model, const StatusDisplay& display) {
  static const std::string kLabels[4] = {"TR ", "RX ", "TX ", Repeat(3, kRule)};
  const std::string sourceRule = Repeat(16, kRule);
  auto source = [&](int code) {
    return code >= 0 && code < 4 ? display.lines[static_cast<std::size_t>(code)].Text() : sourceRule;
  };
  const auto& layout = displayLayoutTable[static_cast<std::size_t>(display.layoutRow)];
  for (int k = 0; k < 5; ++k) {
    const auto& [label, code] = layout[static_cast<std::size_t>(k)];
    screen.PrintAt(k + 2, 23, kLabels[label] + source(code));
  }
  const int count = display.LabelledLines();

  // Receive is line 1; transmit line 2 when it is labelled, else line 1.
  std::string receive = source(layout[0][1]);
  std::string transmit = layout[1][0] != kRuleLabel ? source(layout[1][1]) : receive;
  std::string receiveMark = "   " + receive.substr(14, 2) + "   ";
  std::string transmitMark = "   " + transmit.substr(14, 2) + "   ";
  if (model.rit()) {
    receive.replace(0, 9, WithOffset(receive.substr(0, 9), model.offsetHz()));
    receiveMark = receive.substr(14, 2) + " + RIT";
  }
  if (model.xit()) {
    transmit.replace(0, 9, WithOffset(transmit.substr(0, 9), model.offsetHz()));
    transmitMark = transmit.substr(14, 2) + " + XIT";
  }
  screen.PrintAt(3, 5, receive.substr(0, 13));
  screen.PrintAt(4, 8, receiveMark);
  screen.PrintAt(7, 5, transmit.substr(0, 13));
  screen.PrintAt(8, 8, transmitMark);

  screen.PrintAt(count + 3, 23, Repeat(3, kRule) + sourceRule);
  screen.PrintAt(count + 4, 23, IncrementLine(model));
  if (count == 3) screen.PrintAt(count + 5, 23, Repeat(19, ' '));
}

void ShowIncrementStatus(common::Screen& screen, const RadioModel& model, const StatusDisplay& display) {
  const int row = screen.CursorRow();
  const int column = screen.CursorCol();
  screen.PrintAt(display.LabelledLines() + 4, 23, IncrementLine(model));
  screen.Locate(row, column);
}

}  // namespace vantrel
