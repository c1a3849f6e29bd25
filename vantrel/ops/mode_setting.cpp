// MODE (F3): sets the mode of VFO A, VFO B or a memory channel from one
// letter of "LUCFAR" (its position is the mode digit).
#include "vantrel/core/program.h"
#include "vantrel/ops/op_helpers.h"

namespace vantrel {

namespace {
const std::string kModeLetters = "LUCFAR";
}

void Vantrel::SetSourceMode() {
  OpenOperationMenu("ABMQ", kMenuMode, true);
  const int row = s_.boxTop + s_.itemCount + 2;
  const int column = s_.boxLeft + 11;
  for (;;) {
    ops::AskField(*this, row, column, 2, 3);
    if (s_.fieldInvalid == 0) break;
    DrawPullDown(kMenuMode);
  }
  MatchKey();
  const int choice = s_.choiceIndex;
  if ((choice == 0 && s_.answer.empty()) || choice == 4) {
    CloseOperationMenu();
    return;
  }
  const std::string source = choice == 3 ? s_.memoryChannel : s_.answer;
  s_.validKeys = kModeLetters;
  const int promptRow = row + 1;
  const int promptColumn = s_.boxLeft + 3;
  const int fieldColumn = s_.boxLeft + 19;

  // One mode letter as its digit; "" when the key was Enter.
  auto askMode = [&](int atRow, const std::string& prompt) {
    do {
      p_.screen.PrintAt(atRow, promptColumn, prompt);
      ops::AskField(*this, atRow, fieldColumn, 1, 1);
    } while (s_.fieldInvalid == 1);
    if (s_.answer.empty()) return std::string();
    return std::to_string(kModeLetters.find(s_.answer) + 1);
  };

  if (choice == 1 || choice == 2) {
    const int vfo = choice - 1;
    std::string digit = askMode(promptRow, "TR " + source + " (" + kModeLetters + "):   ");
    if (!digit.empty()) {
      if (vfo == s_.functionCode) {
        SendPlain("md" + digit + ";");
      } else {
        SendPlain("fn" + std::to_string(vfo) + ";");
        SendPlain("md" + digit + ";");
        s_.vfoMode[vfo] = digit;
        SendPlain(std::string("fn") + ops::CharAt(s_.ifRecord, 31) + ";");
      }
    }
    CloseOperationMenu();
    return;
  }

  if (!ops::IsTwoDigitChannel(source)) {
    CloseOperationMenu();
    return;
  }
  const int channel = std::stoi(source);
  const int index = ops::ChannelIndex(channel);
  const bool split = (choice == 3 && s_.splitChannel == 1) || channel >= 90;
  std::string receive, transmit;
  if (!split) {
    receive = askMode(promptRow, "TR " + source + " (" + kModeLetters + "):  ");
  } else {
    receive = askMode(promptRow, "RX " + source + " (" + kModeLetters + "):   ");
    transmit = askMode(promptRow + 1, "TX " + source + " (" + kModeLetters + "):   ");
  }
  if (!receive.empty()) RewriteMemoryChannelMode(0, source, index, receive);
  if (split && !transmit.empty()) RewriteMemoryChannelMode(1, source, index, transmit);
  CloseOperationMenu();
}

void Vantrel::RewriteMemoryChannelMode(int half, const std::string& channel, int index,
                                       const std::string& modeDigit) {
  std::string command = SendCommand((half == 0 ? "mr00" : "mr10") + channel + ";", 24);
  // An empty channel has no frequency to keep: give it 3.995 MHz.
  if (TextToNumber(command.substr(9, 7)) == 0) command.replace(10, 4, "3995");
  command.replace(1, 2, half == 0 ? "w0" : "w1");
  command[17] = modeDigit.empty() ? '0' : modeDigit[0];
  SendPlain(command);

  s_.entryText = FormatFrequency(command.substr(9, 8), 1) + " " +
                 ModeName(std::string(1, command[17]));
  s_.entryIndex = index + half;
  UpdateMemoryEntry();
}

}  // namespace vantrel
