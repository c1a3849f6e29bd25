// The transceiver status: the IF report and the derived variables, the
// re-read VFO and memory answers, the four source lines and the layout of
// the source list.
#include <string>

#include "vantrel/core/program.h"

namespace vantrel {

// Rows: VFO A (0-3), VFO B (4-7), memory (8-13); within each, simplex or
// split and a channel below 90 or a channel with a transmit half.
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

// Character at 1-based position pos, or a blank beyond the end.
char At(const std::string& text, int pos) {
  return pos >= 1 && static_cast<std::size_t>(pos) <= text.size() ? text[pos - 1] : ' ';
}

int Digit(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

void Overwrite(std::string& line, int column, const std::string& text) {
  line.resize(16, ' ');
  line.replace(static_cast<std::size_t>(column - 1), text.size(), text);
}

}  // namespace

void Vantrel::StatusUpdate() {
  link_.SetSerialTrap(common::TrapState::kOff);
  // Keys pressed while the update runs are trapped and served by the main
  // loop's next pass, in trap order; none is typed as its label and lost.
  for (int n = 1; n <= 14; ++n) keyboard_.SetTrap(n, common::TrapState::kHeld);
  bool modeChanged = false;
  bool splitChanged = false;

  const std::optional<std::string> report = link_.AwaitReport();
  if (!report) return;  // line noise, no report

  s_.ifRecord = *report;
  const std::string& r = s_.ifRecord;
  if (r != s_.ifPrevious) {
    modeChanged = At(r, 30) != At(s_.ifPrevious, 30) || s_.ifPrevious.empty();
    splitChanged = At(r, 33) != At(s_.ifPrevious, 33) || s_.ifPrevious.empty();
    s_.ifPrevious = r;
  }

  // A function digit other than 0-2 (a garbled report) keeps the previous
  // function, so the layout never leaves the table.
  const char function = At(r, 31);
  if (function >= '0' && function <= '2') s_.functionCode = function - '0';
  s_.splitDigit = std::string(1, At(r, 33));
  s_.modeDigit = std::string(1, At(r, 30));
  s_.ritOn = Digit(At(r, 24));
  s_.xitOn = Digit(At(r, 25));
  if (splitChanged && s_.functionCode < 2 && (At(r, 33) == '0' || At(r, 33) == '1')) {
    s_.splitOn = At(r, 33) - '0';
  }
  if (s_.functionCode != 2) s_.lastVfo = s_.functionCode;
  s_.memoryChannel = std::string(1, At(r, 27)) + At(r, 28);
  s_.splitChannel = TextToNumber(s_.memoryChannel) > 89 ? 1 : 0;

  // VFO A and VFO B: a line is rebuilt when its answer changed, and the
  // line of the VFO in use also when the report brought a new mode.
  const char* vfoCommand[2] = {"fa;", "fb;"};
  std::string* vfoAnswer[2] = {&s_.vfoAAnswer, &s_.vfoBAnswer};
  for (int v = 0; v < 2; ++v) {
    const std::string answer = link_.Exchange(vfoCommand[v], 14);
    const bool answerChanged = answer != *vfoAnswer[v];
    const bool modeReported = s_.functionCode == v && modeChanged;
    if (!answerChanged && !modeReported) continue;
    if (answerChanged) {
      *vfoAnswer[v] = answer;
      s_.lineChanged[v] = 1;
      Overwrite(s_.sourceLine[v], 1, FormatFrequency(answer, 6));
    }
    if (modeReported) s_.vfoMode[v] = s_.modeDigit;
    if (s_.sourceLineMode[v] != s_.vfoMode[v]) {
      s_.sourceLineMode[v] = s_.vfoMode[v];
      s_.lineChanged[v] = 1;
      Overwrite(s_.sourceLine[v], 11, ModeName(s_.vfoMode[v]));
    }
  }

  // The current memory channel, and its transmit half for channels 90-99.
  for (int half = 0; half < (s_.splitChannel != 0 ? 2 : 1); ++half) {
    const int line = 2 + half;
    std::string& previous = half == 0 ? s_.memRxAnswer : s_.memTxAnswer;
    const std::string answer =
        link_.Exchange((half == 0 ? "mr00" : "mr10") + s_.memoryChannel + ";", 24);
    s_.modeDigit = std::string(1, At(answer, 18));
    if (answer == previous && s_.memoryChannel == s_.memChannelShown) continue;
    s_.memChannelShown = s_.memoryChannel;
    s_.lineChanged[line] = 1;
    previous = answer;
    Overwrite(s_.sourceLine[line], 1, FormatFrequency(answer, 10));
    Overwrite(s_.sourceLine[line], 15, s_.memoryChannel);
    if (s_.sourceLineMode[line] != s_.modeDigit) {
      s_.sourceLineMode[line] = s_.modeDigit;
      Overwrite(s_.sourceLine[line], 11, ModeName(s_.modeDigit));
    }
  }

  int row = 2 * s_.splitOn + s_.splitChannel + 4 * s_.functionCode;
  if ((row == 10 || row == 11) && s_.lastVfo == 1) row += 2;
  if (row >= 0 && row < static_cast<int>(displayLayoutTable.size())) s_.layoutRow = row;
  ShowStatus();
}

}  // namespace vantrel
