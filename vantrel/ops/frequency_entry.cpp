// FREQ (F2): sets the frequency of VFO A, VFO B or a memory channel. A VFO
// takes one "FA"/"FB" command; a memory channel half is read, its frequency
// digits replaced and written back, and the memory list entry, its file
// record and its screen line follow.
#include "kenwood/frequency_text.h"
#include "kenwood/messages.h"
#include "vantrel/core/commands.h"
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
  const std::string source = choice == 3 ? ops::ChannelText(model_.memoryChannel()) : s_.answer;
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
    if (!frequency.empty()) {
      const auto vfo = choice == 1 ? kenwood::Vfo::kA : kenwood::Vfo::kB;
      SendPlain(kenwood::VfoFrequency{vfo, *kenwood::ParseWireFrequency(frequency)}.Encode());
    }
    CloseOperationMenu();
    return;
  }

  // A memory channel. Without a usable current channel there is nothing to change.
  if (!ops::IsTwoDigitChannel(source)) {
    CloseOperationMenu();
    return;
  }
  const int channel = std::stoi(source);
  const int index = ChannelIndex(channel);
  const bool split = (choice == 3 && model_.ChannelHasTransmitHalf()) || channel >= kFirstSplitChannel;
  using kenwood::MemoryHalf;
  if (!split) {
    std::string frequency = askFrequency(promptRow, "TR ", s_.boxLeft + 10);
    if (!frequency.empty()) {
      RewriteMemoryChannel(MemoryHalf::kReceive, channel, index, *kenwood::ParseWireFrequency(frequency));
    }
  } else {
    std::string receive = askFrequency(promptRow, "RX ", s_.boxLeft + 10);
    std::string transmit = askFrequency(promptRow + 1, "TX ", s_.boxLeft + 10);
    if (!receive.empty()) {
      RewriteMemoryChannel(MemoryHalf::kReceive, channel, index, *kenwood::ParseWireFrequency(receive));
    }
    if (!transmit.empty()) {
      RewriteMemoryChannel(MemoryHalf::kTransmit, channel, index, *kenwood::ParseWireFrequency(transmit));
    }
  }
  CloseOperationMenu();
}

void Vantrel::RewriteMemoryChannel(kenwood::MemoryHalf half, int channel, int index, std::int64_t hz) {
  kenwood::MemoryRecord record = SendCommand<kenwood::MemoryRecord>(MemoryReadCommand(half, channel));
  if (record.mode == kenwood::Mode::kNone) record.mode = kenwood::Mode::kLsb;  // an empty channel gets LSB
  // Written back as read but for the frequency; the receive half as bank 0.
  record.half = half;
  if (half == kenwood::MemoryHalf::kReceive) record.channel.bank = 0;
  record.hz = hz;
  SendPlain(record.Encode("Mw"));

  s_.entryText = EntryText(hz, record.mode);
  s_.entryIndex = index + static_cast<int>(half);
  UpdateMemoryEntry();
}

}  // namespace vantrel
