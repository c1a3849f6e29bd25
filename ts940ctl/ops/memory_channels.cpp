// Memory operation: switching to it and back, stepping channel and bank,
// writing channels and copying a channel into a VFO.
#include <algorithm>

#include "ts940ctl/ops/op_support.h"

namespace ts940ctl {

using ops::DigitValue;
using ops::EchoText;
using ops::NumericValue;

namespace {

constexpr char kEsc = 27;
bool CancelKey(const std::string& key) { return key.empty() || key == std::string(1, kEsc); }

constexpr int kStepPause = 50;
// The window in which a second press of F3/F5 steps again, after the pause.
constexpr int kStepWindowMs = 150;

}  // namespace

void Ts940Ctl::ToggleMemory() {
  if (s_.transmitting) return;
  if (!s_.memoryMode) {
    s_.savedVfo = s_.vfoFunction == 1 ? 1 : 0;
    s_.memoryMode = 1;
    SetColor(common::ColorRole::kNotice);
    PrintAt(14, 12, "You may write the memory data to a VFO by using ALT-M.");
    SetColor(common::ColorRole::kHighlight);
    PrintAt(19, 6, "MEMORY");
    SetColor(common::ColorRole::kNotice);
    PrintAt(17, 10, "Some keys have been locked out during the Memory function.");
    SetColor(common::ColorRole::kWarning);
    PrintAt(4, 25, "MEMORY BANK " + s_.bankDigit + " CH " + s_.channelDigit);
    SetColor(common::ColorRole::kNormal);
    SendCommand("FN2;");
    return;
  }
  s_.memoryMode = 0;
  SetColor(common::ColorRole::kNormal);
  PrintAt(19, 6, "MEMORY");
  ClearMessageArea();
  s_.panelRefreshBlocked = 1;
  // The VFO selected below, also when memory was entered otherwise than by
  // F1 (the memory scan, the transceiver's panel).
  PrintAt(4, 25, std::string(" VFO-") + (s_.savedVfo == 1 ? "B" : "A"));
  PrintAt(4, 32, std::string(4, ' '));
  PrintAt(4, 39, std::string(2, ' '));
  SendCommand("FN" + std::to_string(s_.savedVfo) + ";");
}

namespace {

// What differs between F5 (bank) and F3 (channel).
struct DigitStep {
  const char* legend;
  int legendRow;
  int first, last;   // values stepped through, wrapping
  int shownCol;      // where the value is shown on row 4
  int repeatScan;    // the key that steps again within the window
};

constexpr DigitStep kBankStep{"M. BANK+", 21, 1, 4, 36, 63};
constexpr DigitStep kChannelStep{"M. CHNL+", 20, 0, 9, 41, 61};

}  // namespace

void Ts940Ctl::StepMemoryDigit(bool bank) {
  const DigitStep& d = bank ? kBankStep : kChannelStep;
  std::string& digit = bank ? s_.bankDigit : s_.channelDigit;
  if (s_.transmitting) return;
  SetColor(common::ColorRole::kHighlight);
  PrintAt(d.legendRow, 6, d.legend);
  const std::string repeatKey = common::ExtendedKey(d.repeatScan);
  auto shown = [&] { return " " + digit + " "; };
  bool step = true;
  while (step) {
    int value = static_cast<int>(NumericValue(digit)) + 1;
    if (value > d.last || value < d.first) value = d.first;
    digit = std::to_string(value);
    PrintAt(4, d.shownCol, shown());
    SendCommand("MC" + s_.bankDigit + "0" + s_.channelDigit + ";");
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
  SetColor(common::ColorRole::kNormal);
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
  if (s_.memoryMode || s_.transmitting) return;
  SetColor(common::ColorRole::kHighlight);
  PrintAt(23, 6, "M. WRITE");
  PrintAt(14, 20, "Save C)urrent settings to memory");
  PrintAt(15, 20, "or a N)ew configuration?");

  auto cancel = [&] {
    ClearPromptArea();
    SetColor(common::ColorRole::kNormal);
    PrintAt(23, 6, "M. WRITE");
  };
  auto isBank = [](const std::string& k) {
    int v = static_cast<int>(NumericValue(k));
    return k.size() == 1 && v >= 1 && v <= 4;
  };
  auto isChannel = [](const std::string& k) { return k.size() == 1 && k[0] >= '0' && k[0] <= '9'; };

  bool current = false;
  if (!AskKey(16, 30, "(C/N) ?", [&](const std::string& k) {
        // Without a report there are no current settings: a write built
        // from nothing would erase the channel.
        current = (k == "C" || k == "c") && s_.statusReceived != 0;
        return current || k == "N" || k == "n";
      })) {
    cancel();
    return;
  }
  ClearPromptArea();

  if (current) {
    const auto bank = AskKey(15, 20, "Memory BANK (1-4)? ", isBank);
    if (!bank) return cancel();
    const auto channel = AskKey(15, 45, "Memory CHANNEL (0-9)? ", isChannel);
    if (!channel) return cancel();
    SetColor(common::ColorRole::kNormal);
    ClearPromptArea();
    const std::string mode = s_.ifFlags.size() >= 12 ? s_.ifFlags.substr(11, 1)
                                                     : std::to_string(s_.modeCode % 10);
    PrintAt(23, 6, "M. WRITE");
    SendCommand("MW0" + *bank + "0" + *channel + ops::FieldToWire(s_.frequencyField) + mode + "00000;");
    return;
  }

  // New configuration.
  const auto bank = AskKey(14, 20, "Memory BANK (1-4)? ", isBank);
  if (!bank) return cancel();
  const auto channel = AskKey(14, 45, "Memory CHANNEL (0-9)? ", isChannel);
  if (!channel) return cancel();
  PrintAt(14, 5, "What frequency do you wish entered? (Maximum of decimal point allowed)");
  std::string mhz;
  for (;;) {
    PrintAt(15, 25, "");
    const std::string typed = LineInput("Freq. in Mhz");
    if (typed.empty()) return cancel();
    CheckedFrequency checked = CheckFrequencyText(typed);
    if (checked.result == FrequencyCheck::kAccepted) {
      mhz = checked.text;
      break;
    }
    // Blank the refused entry (at least the usual width, all of a longer one).
    const std::size_t width = checked.result == FrequencyCheck::kOutOfRange ? 13 : 15;
    PrintAt(15, 38, std::string(std::max(width, typed.size() + 1), ' '));
    Beep();
  }
  const auto modeKey = AskKey(16, 5, "Which mode; LSB=1  USB=2  CW=3  AM=4  FM=5  FSK=6 - WHICH (1-6)? ",
                              [](const std::string& k) {
                                int v = static_cast<int>(NumericValue(k));
                                return k.size() == 1 && v >= 1 && v <= 6;
                              });
  if (!modeKey) return cancel();
  const int menuKey = DigitValue((*modeKey)[0]);
  const int mode = menuKey == 4 ? 5 : menuKey == 5 ? 4 : menuKey;
  ClearPromptArea();
  SetColor(common::ColorRole::kNormal);
  PrintAt(23, 6, "M. WRITE");
  SendCommand("MW0" + *bank + "0" + *channel + FrequencyToWire(mhz) + std::to_string(mode) + "00000;");
}

void Ts940Ctl::MemoryToVfo() {
  if (!s_.memoryMode) return;
  std::string letter;
  for (;;) {
    SetColor(common::ColorRole::kHighlight);
    const std::string question = "Which VFO (A or B)? ";
    PrintAt(15, 30, question);
    const std::string key = WaitKey();
    PrintAt(15, 30 + static_cast<int>(question.size()), EchoText(key));
    if (CancelKey(key)) {
      SetColor(common::ColorRole::kNormal);
      PrintAt(15, 30, std::string(21, ' '));
      return;
    }
    if (key == "A" || key == "a" || key == "B" || key == "b") {
      letter = ops::UpperLetter(key);
      break;
    }
    Beep();
  }
  SetColor(common::ColorRole::kNormal);
  const std::string function = letter == "A" ? "0" : "1";
  s_.panelVfo = letter == "A" ? 0 : 1;
  // The VFO selected below is the one in use from now on, as for "V": a
  // step before the next poll must not go to the other VFO.
  s_.vfoFunction = s_.panelVfo;
  const std::string frequency = ops::FieldToWire(s_.frequencyField);
  const auto tens = static_cast<long long>(NumericValue(s_.frequencyField));
  const std::string mode = std::to_string(s_.modeCode % 10);
  SendCommand("FN" + function + ";");
  Pause(10);
  s_.memoryMode = 0;
  ClearMessageArea();
  PrintAt(19, 6, "MEMORY");
  SendCommand("F" + letter + frequency + ";MD" + mode + ";");
  NoteVfoFrequency(s_.panelVfo, tens, linesSent_);
  Pause(10);
  SendCommand(kPollCommand);
}

}  // namespace ts940ctl
