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
  constexpr std::string_view kLetters = "ABMQ";
  const MenuPrompt at = OpenOperationMenu(kLetters, kMenuMode, true);
  const Field field{.row = at.row, .column = at.column, .width = 2, .kind = FieldKind::kMenuChoice,
                    .letters = kLetters};
  std::optional<FieldEntry> entry;
  while (!(entry = ReadField(field))) DrawPullDown(kMenuMode);
  const int choice = ChoiceIndex(kLetters, entry->letter);
  if (entry->Empty() || choice == 4) {
    CloseOperationMenu();
    return;
  }
  const std::optional<int> channel = choice == 3 ? model_.memoryChannel() : entry->number;
  const std::string source = choice == 1 || choice == 2 ? std::string(1, *entry->letter) : ops::ChannelText(channel);
  const int promptRow = at.row + 1;
  const int promptColumn = kPanelBox.left + 3;
  const int fieldColumn = kPanelBox.left + 19;
  const std::string letters = " (" + std::string(kModeLetters) + "):";

  // One mode letter as its mode; none when the key was Enter.
  auto askMode = [&](int row, const std::string& prompt) -> std::optional<kenwood::Mode> {
    const Field modeField{.row = row, .column = fieldColumn, .width = 1, .kind = FieldKind::kLetter,
                          .letters = kModeLetters};
    const FieldEntry mode = ops::AskUntilValid(*this, modeField, [&] { p_.screen.PrintAt(row, promptColumn, prompt); });
    if (!mode.letter) return std::nullopt;
    return kenwood::kModes[kModeLetters.find(*mode.letter)];
  };

  if (choice == 1 || choice == 2) {
    if (const auto mode = askMode(promptRow, "TR " + source + letters + "   ")) {
      SetVfoMode(choice == 1 ? kenwood::Vfo::kA : kenwood::Vfo::kB, *mode);
    }
    CloseOperationMenu();
    return;
  }

  if (!channel) {
    CloseOperationMenu();
    return;
  }
  using kenwood::MemoryHalf;
  const bool split = (choice == 3 && model_.ChannelHasTransmitHalf()) || *channel >= kFirstSplitChannel;
  std::optional<kenwood::Mode> receive, transmit;
  if (!split) {
    receive = askMode(promptRow, "TR " + source + letters + "  ");
  } else {
    receive = askMode(promptRow, "RX " + source + letters + "   ");
    transmit = askMode(promptRow + 1, "TX " + source + letters + "   ");
  }
  if (receive) RewriteMemoryMode(MemoryHalf::kReceive, *channel, *receive);
  if (transmit) RewriteMemoryMode(MemoryHalf::kTransmit, *channel, *transmit);
  CloseOperationMenu();
}

void Vantrel::SetVfoMode(kenwood::Vfo vfo, kenwood::Mode mode) {
  if (model_.VfoInUse() == vfo) {
    SendPlain(ModeCommand(mode));
    return;
  }
  SendPlain(FunctionCommand(vfo));
  SendPlain(ModeCommand(mode));
  model_.vfoState(vfo).mode = mode;
  SendPlain(FunctionCommand(model_.function()));
}

void Vantrel::RewriteMemoryMode(kenwood::MemoryHalf half, int channel, kenwood::Mode mode) {
  kenwood::MemoryRecord record = SendCommand<kenwood::MemoryRecord>(MemoryReadCommand(half, channel));
  // An empty channel (nothing from 10 MHz to 10 Hz) has no frequency to
  // keep: its megahertz and kilohertz digits become 3.995 MHz.
  if (kenwood::FrequencyField(record.hz) == "0000000") record.hz += 3'995'000;
  // Written back as read but for the mode.
  record.half = half;
  record.mode = mode;
  SendPlain(record.Encode("Mw"));
  UpdateMemoryEntry(ChannelIndex(channel) + static_cast<int>(half), EntryText(record.hz, record.mode));
}

}  // namespace vantrel
