// FREQ (F2): sets the frequency of VFO A, VFO B or a memory channel. A VFO
// takes one "FA"/"FB" command; a memory channel half is read, its frequency
// replaced and written back, and the memory list entry, its file record and
// its screen line follow.
#include "kenwood/messages.h"
#include "vantrel/core/commands.h"
#include "vantrel/core/program.h"
#include "vantrel/ops/op_helpers.h"

namespace vantrel {

std::optional<FieldEntry> Vantrel::ReadFrequencyField(int row, int column) {
  p_.screen.Beep();
  return ReadField(Field{.row = row, .column = column, .width = 9, .kind = FieldKind::kFrequency});
}

void Vantrel::SetFrequency() {
  constexpr std::string_view kLetters = "ABMQ";
  const MenuPrompt at = OpenOperationMenu(kLetters, kMenuFreq, true);
  const Field field{.row = at.row, .column = at.column, .width = 2, .kind = FieldKind::kMenuChoice,
                    .letters = kLetters};
  const FieldEntry entry = ops::AskUntilValid(*this, field, [&] {
    p_.screen.Beep();
    p_.screen.PrintAt(at.row, at.column, "  ");
  });
  const int choice = ChoiceIndex(kLetters, entry.letter);
  if (entry.Empty() || choice == 4) {
    CloseOperationMenu();
    return;
  }
  // A VFO, the current memory channel (M) or the channel typed.
  const std::optional<int> channel = choice == 3 ? model_.memoryChannel() : entry.number;
  const std::string source = choice == 1 || choice == 2 ? std::string(1, *entry.letter) : ops::ChannelText(channel);
  const int promptRow = at.row + 1;
  const int promptColumn = kPanelBox.left + 3;

  // Asks for one frequency; none when the field was left empty.
  auto askFrequency = [&](int row, const std::string& label, int fieldColumn) {
    for (;;) {
      p_.screen.PrintAt(row, promptColumn, label + source + ":           ");
      if (const auto frequency = ReadFrequencyField(row, fieldColumn)) return frequency->hz;
    }
  };

  if (choice == 1 || choice == 2) {
    if (const auto hz = askFrequency(promptRow, "TR ", kPanelBox.left + 9)) {
      SetVfoFrequency(choice == 1 ? kenwood::Vfo::kA : kenwood::Vfo::kB, *hz);
    }
    CloseOperationMenu();
    return;
  }

  // A memory channel. Without a current channel there is nothing to change.
  if (!channel) {
    CloseOperationMenu();
    return;
  }
  using kenwood::MemoryHalf;
  const int fieldColumn = kPanelBox.left + 10;
  const bool split = (choice == 3 && model_.ChannelHasTransmitHalf()) || *channel >= kFirstSplitChannel;
  if (!split) {
    if (const auto hz = askFrequency(promptRow, "TR ", fieldColumn)) {
      RewriteMemoryFrequency(MemoryHalf::kReceive, *channel, *hz);
    }
  } else {
    const auto receive = askFrequency(promptRow, "RX ", fieldColumn);
    const auto transmit = askFrequency(promptRow + 1, "TX ", fieldColumn);
    if (receive) RewriteMemoryFrequency(MemoryHalf::kReceive, *channel, *receive);
    if (transmit) RewriteMemoryFrequency(MemoryHalf::kTransmit, *channel, *transmit);
  }
  CloseOperationMenu();
}

void Vantrel::SetVfoFrequency(kenwood::Vfo vfo, std::int64_t hz) {
  SendPlain(kenwood::VfoFrequency{vfo, hz}.Encode());
}

void Vantrel::RewriteMemoryFrequency(kenwood::MemoryHalf half, int channel, std::int64_t hz) {
  kenwood::MemoryRecord record = SendCommand<kenwood::MemoryRecord>(MemoryReadCommand(half, channel));
  if (record.mode == kenwood::Mode::kNone) record.mode = kenwood::Mode::kLsb;  // an empty channel gets LSB
  // Written back as read but for the frequency; the receive half as bank 0.
  record.half = half;
  if (half == kenwood::MemoryHalf::kReceive) record.channel.bank = 0;
  record.hz = hz;
  SendPlain(record.Encode("Mw"));
  UpdateMemoryEntry(ChannelIndex(channel) + static_cast<int>(half), EntryText(hz, record.mode));
}

}  // namespace vantrel
