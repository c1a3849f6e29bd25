// FREQ (F2): sets the frequency of VFO A, VFO B or a memory channel. A VFO
// takes one "FA"/"FB" command; a memory channel half is read, its frequency
// digits replaced and written back, and the memory list entry, its file
// record and its screen line follow.
#include "vantrel/core/program.h"
#include "vantrel/ops/op_helpers.h"

namespace vantrel {

void Vantrel::ReadFrequencyField() {
  p_.screen.Beep();
  s_.answerLength = 9;
  s_.fieldKind = 4;
  ReadField();
}

void Vantrel::SetFrequency() {
  OpenOperationMenu("ABMQ", kMenuFreq, true);
  const int row = s_.boxTop + s_.itemCount + 2;
  const int column = s_.boxLeft + 11;
  do {
    p_.screen.Beep();
    p_.screen.PrintAt(row, column, "  ");
    ops::AskField(*this, row, column, 2, 3);
  } while (s_.fieldInvalid == 1);
  MatchKey();
  const int choice = s_.choiceIndex;
  if ((choice == 0 && s_.answer.empty()) || choice == 4) {
    CloseOperationMenu();
    return;
  }
  const std::string source = choice == 3 ? s_.memoryChannel : s_.answer;
  const int promptRow = row + 1;
  const int promptColumn = s_.boxLeft + 3;

  // Asks for one frequency; "" when the field was left empty.
  auto askFrequency = [&](int atRow, const std::string& label, int fieldColumn) {
    do {
      p_.screen.PrintAt(atRow, promptColumn, label + source + ":           ");
      s_.fieldRow = atRow;
      s_.fieldColumn = fieldColumn;
      ReadFrequencyField();
    } while (s_.fieldInvalid == 1);
    return s_.answer;
  };

  if (choice == 1 || choice == 2) {
    std::string frequency = askFrequency(promptRow, "TR ", s_.boxLeft + 9);
    if (!frequency.empty()) SendPlain((choice == 1 ? "FA" : "FB") + frequency + ";");
    CloseOperationMenu();
    return;
  }

  // A memory channel. Without a usable current channel there is nothing to change.
  if (!ops::IsTwoDigitChannel(source)) {
    CloseOperationMenu();
    return;
  }
  const int channel = std::stoi(source);
  const int index = ops::ChannelIndex(channel);
  const bool split = (choice == 3 && s_.splitChannel == 1) || channel >= 90;
  if (!split) {
    std::string frequency = askFrequency(promptRow, "TR ", s_.boxLeft + 10);
    if (!frequency.empty()) {
      RewriteMemoryChannel(0, source, index, frequency);
    }
  } else {
    std::string receive = askFrequency(promptRow, "RX ", s_.boxLeft + 10);
    std::string transmit = askFrequency(promptRow + 1, "TX ", s_.boxLeft + 10);
    if (!receive.empty()) RewriteMemoryChannel(0, source, index, receive);
    if (!transmit.empty()) RewriteMemoryChannel(1, source, index, transmit);
  }
  CloseOperationMenu();
}

void Vantrel::RewriteMemoryChannel(int half, const std::string& channel, int index,
                                   const std::string& newFrequency) {
  std::string command = SendCommand((half == 0 ? "mr00" : "mr10") + channel + ";", 24);
  if (command[17] == '0') command[17] = '1';  // an empty channel gets LSB
  if (half == 0)
    command.replace(1, 3, "w00");
  else
    command.replace(1, 2, "w1");
  command.replace(6, 11, newFrequency);
  SendPlain(command);

  s_.entryText = FormatFrequency(newFrequency.substr(3), 1) + " " +
                 ModeName(std::string(1, command[17]));
  s_.entryIndex = index + half;
  UpdateMemoryEntry();
}

}  // namespace vantrel
