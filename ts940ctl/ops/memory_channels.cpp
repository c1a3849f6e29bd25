// Memory operation: switching to it and back, stepping channel and bank,
// writing channels and copying a channel into a VFO.
#include <algorithm>

#include "kenwood/frequency_text.h"
#include "ts940ctl/core/program.h"
#include "ts940ctl/ops/op_support.h"

namespace ts940ctl {

using common::ColorRole;
using ops::CancelKey;
using ops::EchoText;
using ops::NumericValue;

namespace {

constexpr int kStepPause = 50;
// The window in which a second press of F3/F5 steps again, after the pause.
constexpr int kStepWindowMs = 150;

const char* VfoLetter(kenwood::Vfo vfo) { return vfo == kenwood::Vfo::kB ? "B" : "A"; }

}  // namespace

void Ts940Ctl::ToggleMemory() {
  if (model_.onMemory) {
    LeaveMemory();
  } else {
    EnterMemory();
  }
}

bool Ts940Ctl::EnterMemory() {
  if (model_.transmitting || model_.onMemory) return false;
  ops_.savedVfo = model_.function == kenwood::Function::kVfoB ? kenwood::Vfo::kB : kenwood::Vfo::kA;
  model_.onMemory = true;
  SetColor(ColorRole::kNotice);
  PrintAt(14, 12, "You may write the memory data to a VFO by using ALT-M.");
  SetColor(ColorRole::kHighlight);
  PrintAt(19, 6, "MEMORY");
  SetColor(ColorRole::kNotice);
  PrintAt(17, 10, "Some keys have been locked out during the Memory function.");
  SetColor(ColorRole::kWarning);
  PrintAt(4, 25, "MEMORY BANK " + DigitText(model_.memoryBank) + " CH " + DigitText(model_.memoryChannel));
  SetColor(ColorRole::kNormal);
  SendCommand(kenwood::FunctionCommand(kenwood::Function::kMemory));
  return true;
}

bool Ts940Ctl::LeaveMemory() {
  if (model_.transmitting || !model_.onMemory) return false;
  model_.onMemory = false;
  SetColor(ColorRole::kNormal);
  PrintAt(19, 6, "MEMORY");
  ClearMessageArea();
  shown_.panelRefreshBlocked = true;
  // The VFO selected below, also when memory was entered otherwise than by
  // F1 (the memory scan, the transceiver's panel).
  PrintAt(4, 25, std::string(" VFO-") + VfoLetter(ops_.savedVfo));
  PrintAt(4, 32, std::string(4, ' '));
  PrintAt(4, 39, std::string(2, ' '));
  // The VFO selected is the one in use from now on, until a poll asked
  // after this line says otherwise: a step, V or F1 before that poll must
  // not work on the memory's or the other VFO.
  model_.function = FunctionOf(ops_.savedVfo);
  SendCommand(kenwood::FunctionCommand(model_.function));
  return true;
}

namespace {

// What differs between F5 (bank) and F3 (channel).
struct DigitStep {
  const char* legend;
  int legendRow;
  int first, last;  // values stepped through, wrapping
  int shownCol;     // where the value is shown on row 4
  int repeatScan;   // the key that steps again within the window
};

constexpr DigitStep kBankStep{"M. BANK+", 21, 1, 4, 36, common::scan::kF5};
constexpr DigitStep kChannelStep{"M. CHNL+", 20, 0, 9, 41, common::scan::kF3};

}  // namespace

void Ts940Ctl::StepMemoryDigit(bool bank) {
  const DigitStep& d = bank ? kBankStep : kChannelStep;
  std::optional<int>& digit = bank ? model_.memoryBank : model_.memoryChannel;
  if (model_.transmitting) return;
  // The select command names both digits: none is made up before the
  // transceiver has reported them.
  if (!model_.memoryBank || !model_.memoryChannel) return Beep();
  SetColor(ColorRole::kHighlight);
  PrintAt(d.legendRow, 6, d.legend);
  const std::string repeatKey = common::ExtendedKey(d.repeatScan);
  auto shown = [&] { return " " + DigitText(digit) + " "; };
  bool step = true;
  while (step) {
    const int value = *digit + 1;
    digit = value > d.last || value < d.first ? d.first : value;
    PrintAt(4, d.shownCol, shown());
    SendCommand("MC" + ops::ChannelDigits(model_.memoryBank, model_.memoryChannel) + ";");
    Pause(kStepPause);
    FlushKeyboard();

    step = false;
    const std::int64_t deadline = p_.clock.NowMs() + kStepWindowMs;
    for (;;) {
      if (ReadKeyNow() == repeatKey) {
        step = true;
        break;
      }
      if (p_.clock.NowMs() >= deadline) break;
      p_.clock.WaitUntil(deadline);
    }
  }
  SetColor(ColorRole::kNormal);
  PrintAt(4, d.shownCol, shown());
  PrintAt(d.legendRow, 6, d.legend);
}

void Ts940Ctl::NextChannel() { StepMemoryDigit(false); }
void Ts940Ctl::NextBank() { StepMemoryDigit(true); }

std::optional<std::string> Ts940Ctl::AskKey(int row, int col, const std::string& question,
                                            const std::function<bool(const std::string&)>& accept) {
  for (;;) {
    PrintAt(row, col, question);
    const std::string key = WaitKey();
    PrintAt(row, col + static_cast<int>(question.size()), EchoText(key));
    if (CancelKey(key)) return std::nullopt;
    if (accept(key)) return key;
    Beep();
  }
}

void Ts940Ctl::WriteMemory() {
  if (model_.onMemory || model_.transmitting) return;
  SetColor(ColorRole::kHighlight);
  PrintAt(23, 6, "M. WRITE");
  PrintAt(14, 20, "Save C)urrent settings to memory");
  PrintAt(15, 20, "or a N)ew configuration?");

  auto cancel = [&] {
    ClearPromptArea();
    SetColor(ColorRole::kNormal);
    PrintAt(23, 6, "M. WRITE");
  };
  auto isBank = [](const std::string& k) {
    const int v = static_cast<int>(NumericValue(k));
    return k.size() == 1 && v >= 1 && v <= 4;
  };
  auto isChannel = [](const std::string& k) { return k.size() == 1 && k[0] >= '0' && k[0] <= '9'; };
  // "MW", the channel, the frequency and mode, as the set's memory answer is laid out.
  auto write = [&](const std::string& bank, const std::string& channel, std::int64_t hz, kenwood::Mode mode) {
    const kenwood::MemoryRecord record{.channel = {ops::DigitValue(bank[0]), ops::DigitValue(channel[0])},
                                       .hz = hz,
                                       .mode = mode};
    SetColor(ColorRole::kNormal);
    PrintAt(23, 6, "M. WRITE");
    SendCommand(record.Encode("MW"));
  };

  bool current = false;
  if (!AskKey(16, 30, "(C/N) ?", [&](const std::string& k) {
        // Without a report there are no current settings: a write built
        // from nothing would erase the channel.
        current = (k == "C" || k == "c") && model_.statusReceived;
        return current || k == "N" || k == "n";
      })) {
    return cancel();
  }
  ClearPromptArea();

  if (current) {
    const auto bank = AskKey(15, 20, "Memory BANK (1-4)? ", isBank);
    if (!bank) return cancel();
    const auto channel = AskKey(15, 45, "Memory CHANNEL (0-9)? ", isChannel);
    if (!channel) return cancel();
    SetColor(ColorRole::kNormal);
    ClearPromptArea();
    return write(*bank, *channel, model_.frequencyHz, model_.mode);
  }

  // New configuration.
  const auto bank = AskKey(14, 20, "Memory BANK (1-4)? ", isBank);
  if (!bank) return cancel();
  const auto channel = AskKey(14, 45, "Memory CHANNEL (0-9)? ", isChannel);
  if (!channel) return cancel();
  PrintAt(14, 5, "What frequency do you wish entered? (Maximum of decimal point allowed)");
  const std::optional<std::int64_t> hz = AskFrequency({15, "Freq. in Mhz", 38, 15, 13});
  if (!hz) return cancel();
  const auto modeKey = AskKey(16, 5, "Which mode; LSB=1  USB=2  CW=3  AM=4  FM=5  FSK=6 - WHICH (1-6)? ",
                              [](const std::string& k) { return ops::MenuMode(k).has_value(); });
  if (!modeKey) return cancel();
  ClearPromptArea();
  write(*bank, *channel, *hz, *ops::MenuMode(*modeKey));
}

void Ts940Ctl::MemoryToVfo() {
  if (!model_.onMemory) return;
  // The copy is made of the memory's frequency and mode as the transceiver
  // reported them on the memory: refused before such a report (as on
  // entering memory operation) and for an empty channel.
  if (model_.function != kenwood::Function::kMemory || model_.frequencyHz <= 0 ||
      model_.mode == kenwood::Mode::kNone) {
    return Beep();
  }
  kenwood::Vfo vfo = kenwood::Vfo::kA;
  for (;;) {
    SetColor(ColorRole::kHighlight);
    const std::string question = "Which VFO (A or B)? ";
    PrintAt(15, 30, question);
    const std::string key = WaitKey();
    PrintAt(15, 30 + static_cast<int>(question.size()), EchoText(key));
    if (CancelKey(key)) {
      SetColor(ColorRole::kNormal);
      PrintAt(15, 30, std::string(21, ' '));
      return;
    }
    if (auto chosen = ops::VfoKey(key)) {
      vfo = *chosen;
      break;
    }
    Beep();
  }
  SetColor(ColorRole::kNormal);
  CopyMemoryToVfo(vfo);
}

bool Ts940Ctl::CopyMemoryToVfo(kenwood::Vfo vfo) {
  if (!model_.onMemory) return false;
  shown_.panelVfo = vfo;
  // The VFO selected below is the one in use from now on, as for "V": a
  // step before the next poll must not go to the other VFO.
  model_.function = FunctionOf(vfo);
  const std::int64_t hz = model_.frequencyHz;
  const std::string line = kenwood::VfoFrequency{vfo, hz}.Encode() + kenwood::ModeCommand(model_.mode);
  SendCommand(kenwood::FunctionCommand(FunctionOf(vfo)));
  Pause(10);
  model_.onMemory = false;
  ClearMessageArea();
  PrintAt(19, 6, "MEMORY");
  SendCommand(line);
  model_.NoteVfoFrequency(vfo, hz, link_.linesSent);
  Pause(10);
  SendCommand(kenwood::kTs940PollCommand);
  return true;
}

}  // namespace ts940ctl
