// MODE (F3): sets the mode of VFO A, VFO B or a memory channel from one
// letter of "LUCFAR" (its position is the mode digit).
#include "kenwood/frequency_text.h"
#include "kenwood/messages.h"
#include "vantrel/core/commands.h"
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
  const std::string source = choice == 3 ? ops::ChannelText(model_.memoryChannel()) : s_.answer;
  s_.validKeys = kModeLetters;
  const int promptRow = row + 1;
  const int promptColumn = s_.boxLeft + 3;
  const int fieldColumn = s_.boxLeft + 19;

  // One mode letter as its mode; none when the key was Enter.
  auto askMode = [&](int atRow, const std::string& prompt) -> std::optional<kenwood::Mode> {
    do {
      p_.screen.PrintAt(atRow, promptColumn, prompt);
      ops::AskField(*this, atRow, fieldColumn, 1, 1);
    } while (s_.fieldInvalid == 1);
    if (s_.answer.empty()) return std::nullopt;
    return kenwood::kModes[kModeLetters.find(s_.answer)];
  };

  if (choice == 1 || choice == 2) {
    const auto vfo = choice == 1 ? kenwood::Vfo::kA : kenwood::Vfo::kB;
    if (const auto mode = askMode(promptRow, "TR " + source + " (" + kModeLetters + "):   ")) {
      if (model_.VfoInUse() == vfo) {
        SendPlain(ModeCommand(*mode));
      } else {
        SendPlain(FunctionCommand(vfo));
        SendPlain(ModeCommand(*mode));
        model_.vfoState(vfo).mode = *mode;
        SendPlain(FunctionCommand(model_.function()));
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
  const int index = ChannelIndex(channel);
  const bool split = (choice == 3 && model_.ChannelHasTransmitHalf()) || channel >= kFirstSplitChannel;
  std::optional<kenwood::Mode> receive, transmit;
  if (!split) {
    receive = askMode(promptRow, "TR " + source + " (" + kModeLetters + "):  ");
  } else {
    receive = askMode(promptRow, "RX " + source + " (" + kModeLetters + "):   ");
    transmit = askMode(promptRow + 1, "TX " + source + " (" + kModeLetters + "):   ");
  }
  if (receive) RewriteMemoryChannelMode(kenwood::MemoryHalf::kReceive, channel, index, *receive);
  if (split && transmit) RewriteMemoryChannelMode(kenwood::MemoryHalf::kTransmit, channel, index, *transmit);
  CloseOperationMenu();
}

void Vantrel::RewriteMemoryChannelMode(kenwood::MemoryHalf half, int channel, int index, kenwood::Mode mode) {
  kenwood::MemoryRecord record = SendCommand<kenwood::MemoryRecord>(MemoryReadCommand(half, channel));
  // An empty channel (nothing from 10 MHz to 10 Hz) has no frequency to
  // keep: its megahertz and kilohertz digits become 3.995 MHz.
  if (kenwood::FrequencyField(record.hz) == "0000000") record.hz += 3'995'000;
  // Written back as read but for the mode.
  record.half = half;
  record.mode = mode;
  SendPlain(record.Encode("Mw"));

  s_.entryText = EntryText(record.hz, record.mode);
  s_.entryIndex = index + static_cast<int>(half);
  UpdateMemoryEntry();
}

}  // namespace vantrel
