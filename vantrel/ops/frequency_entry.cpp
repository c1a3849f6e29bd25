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
  const MenuPrompt at = OpenOperationMenu("ABMQ", kMenuFreq, true);
  const auto source = ops::ResolveSource(model_, AskChoiceOrChannel(at, "ABMQ"));
  if (!source) {
    CloseOperationMenu();
    return;
  }
  const int promptRow = at.row + 1;
  const int promptColumn = kPanelBox.left + 3;

  // Asks for one frequency; none when the field was left empty.
  auto askFrequency = [&](int row, const std::string& label, int fieldColumn) {
    for (;;) {
      p_.screen.PrintAt(row, promptColumn, label + source->name + ":           ");
      if (const auto frequency = ReadFrequencyField(row, fieldColumn)) return frequency->hz;
    }
  };

  using kenwood::MemoryHalf;
  const int fieldColumn = kPanelBox.left + 10;
  if (source->vfo) {
    if (const auto hz = askFrequency(promptRow, "TR ", kPanelBox.left + 9)) SetVfoFrequency(*source->vfo, *hz);
  } else if (!source->split) {
    if (const auto hz = askFrequency(promptRow, "TR ", fieldColumn)) {
      RewriteMemoryFrequency(MemoryHalf::kReceive, source->channel, *hz);
    }
  } else {
    const auto receive = askFrequency(promptRow, "RX ", fieldColumn);
    const auto transmit = askFrequency(promptRow + 1, "TX ", fieldColumn);
    if (receive) RewriteMemoryFrequency(MemoryHalf::kReceive, source->channel, *receive);
    if (transmit) RewriteMemoryFrequency(MemoryHalf::kTransmit, source->channel, *transmit);
  }
  CloseOperationMenu();
}

void Vantrel::SetVfoFrequency(kenwood::Vfo vfo, std::int64_t hz) {
  SendPlain(kenwood::VfoFrequency{vfo, hz}.Encode());
}

void Vantrel::RewriteMemoryFrequency(kenwood::MemoryHalf half, int channel, std::int64_t hz) {
  const kenwood::MemoryRecord record = RewriteMemory(half, channel, [&](kenwood::MemoryRecord& r) {
    if (r.mode == kenwood::Mode::kNone) r.mode = kenwood::Mode::kLsb;  // an empty channel gets LSB
    // Written back as read but for the frequency; the receive half as bank 0.
    r.half = half;
    if (half == kenwood::MemoryHalf::kReceive) r.channel.bank = 0;
    r.hz = hz;
  });
  UpdateMemoryEntry(ChannelIndex(channel) + static_cast<int>(half), EntryText(hz, record.mode));
}

}  // namespace vantrel
