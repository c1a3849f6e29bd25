// MODE (F3): sets the mode of VFO A, VFO B or a memory channel from one
// letter of "LUCFAR" (its position is the mode digit).
#include "kenwood/frequency_text.h"
#include "kenwood/messages.h"
#include "vantrel/core/commands.h"
#include "vantrel/core/program.h"
#include "vantrel/ops/op_helpers.h"

namespace vantrel {

namespace {
// The mode letters, in the order of kenwood::kModes.
constexpr std::string_view kModeLetters = "LUCFAR";
}  // namespace

void Vantrel::SetSourceMode() {
  const MenuPrompt at = OpenOperationMenu("ABMQ", kMenuMode, true);
  // An invalid entry draws the pull-down again before the next try.
  const Field field = ops::SelectionField(at, "ABMQ", 2, FieldKind::kMenuChoice);
  std::optional<FieldEntry> entry;
  while (!(entry = ReadField(field))) DrawPullDown(kMenuMode);
  const auto source = ops::ResolveSource(model_, *entry);
  if (!source) {
    CloseOperationMenu();
    return;
  }
  const int promptRow = at.row + 1;
  const std::string prompt = source->name + " (" + std::string(kModeLetters) + "):";

  // One mode letter as its mode; none when the key was Enter.
  auto askMode = [&](int row, const std::string& text) -> std::optional<kenwood::Mode> {
    const Field modeField{.row = row, .column = kPanelBox.left + 19, .width = 1, .kind = FieldKind::kLetter,
                          .letters = kModeLetters};
    const FieldEntry mode =
        ops::AskUntilValid(*this, modeField, [&] { p_.screen.PrintAt(row, kPanelBox.left + 3, text); });
    if (!mode.letter) return std::nullopt;
    return kenwood::kModes[kModeLetters.find(*mode.letter)];
  };

  using kenwood::MemoryHalf;
  if (source->vfo) {
    if (const auto mode = askMode(promptRow, "TR " + prompt + "   ")) SetVfoMode(*source->vfo, *mode);
  } else if (!source->split) {
    if (const auto mode = askMode(promptRow, "TR " + prompt + "  ")) {
      RewriteMemoryMode(MemoryHalf::kReceive, source->channel, *mode);
    }
  } else {
    const auto receive = askMode(promptRow, "RX " + prompt + "   ");
    const auto transmit = askMode(promptRow + 1, "TX " + prompt + "   ");
    if (receive) RewriteMemoryMode(MemoryHalf::kReceive, source->channel, *receive);
    if (transmit) RewriteMemoryMode(MemoryHalf::kTransmit, source->channel, *transmit);
  }
  CloseOperationMenu();
}

void Vantrel::SetVfoMode(kenwood::Vfo vfo, kenwood::Mode mode) {
  if (model_.VfoInUse() == vfo) {
    SendPlain(LowerModeCommand(mode));
    return;
  }
  SendPlain(LowerFunctionCommand(vfo));
  SendPlain(LowerModeCommand(mode));
  model_.vfoState(vfo).mode = mode;
  SendPlain(LowerFunctionCommand(model_.function()));
  // No report tells of a VFO not in use: its line shows the mode now, so
  // that the screen (and COPY, which reads the line) agree with the model.
  display_.lines[static_cast<std::size_t>(vfo)].mode = mode;
  ShowOwnChange();
}

void Vantrel::RewriteMemoryMode(kenwood::MemoryHalf half, int channel, kenwood::Mode mode) {
  const kenwood::MemoryRecord record = RewriteMemory(half, channel, [&](kenwood::MemoryRecord& r) {
    // An empty channel (nothing from 10 MHz to 10 Hz) has no frequency to
    // keep: its megahertz and kilohertz digits become 3.995 MHz.
    if (kenwood::FrequencyField(r.hz) == "0000000") r.hz += 3'995'000;
    // Written back as read but for the mode.
    r.half = half;
    r.mode = mode;
  });
  UpdateMemoryEntry(ChannelIndex(channel) + static_cast<int>(half), EntryText(record.hz, record.mode));
}

}  // namespace vantrel
