#include "kenwood/status_report.h"

#include <algorithm>

#include "kenwood/digits.h"
#include "kenwood/frequency_text.h"

namespace kenwood {

namespace {

char SwitchDigit(bool on) { return on ? '1' : '0'; }

template <std::size_t N>
std::array<char, N> Chars(std::string_view text) {
  std::array<char, N> out{};
  std::copy_n(text.begin(), N, out.begin());
  return out;
}

// One flag answer of the poll reply: two letters, the digit, ";".
std::optional<bool> FlagAnswer(std::string_view text, std::string_view letters) {
  if (text.substr(0, 2) != letters || text[3] != ';') return std::nullopt;
  return SwitchFromDigit(text[2]);
}

// The controller's reading of one digit: its value, or none for anything else.
std::optional<int> Digit(char c) {
  if (c < '0' || c > '9') return std::nullopt;
  return c - '0';
}

}  // namespace

char FunctionDigit(Function function) {
  const int i = static_cast<int>(function);
  return static_cast<char>('0' + (i >= 0 && i <= 2 ? i : 0));
}

std::optional<Function> FunctionFromDigit(char digit) {
  if (digit < '0' || digit > '2') return std::nullopt;
  return static_cast<Function>(digit - '0');
}

std::optional<IfReport> IfReport::Parse(std::string_view t) {
  if (!IsFramed(t)) return std::nullopt;
  // Positions below are 0-based: field p of the layout is t[p - 1].
  auto frequency = ParseWireFrequency(t.substr(2, 11));
  auto offset = ParseOffsetText(t.substr(18, 5));
  auto rit = SwitchFromDigit(t[23]);
  auto xit = SwitchFromDigit(t[24]);
  auto bank = DigitsValue(t.substr(25, 1));
  auto channel = DigitsValue(t.substr(26, 2));
  auto transmitting = SwitchFromDigit(t[28]);
  auto mode = ModeFromDigit(t[29]);
  auto function = FunctionFromDigit(t[30]);
  auto scan = SwitchFromDigit(t[31]);
  auto split = SwitchFromDigit(t[32]);
  if (!frequency || !offset || !rit || !xit || !bank || !channel || !transmitting || !mode ||
      !function || !scan || !split) {
    return std::nullopt;
  }
  return IfReport{
      .frequencyHz = *frequency,
      .offsetHz = *offset,
      .rit = *rit,
      .xit = *xit,
      .memoryBank = static_cast<int>(*bank),
      .memoryChannel = static_cast<int>(*channel),
      .transmitting = *transmitting,
      .mode = *mode,
      .function = *function,
      .scan = *scan,
      .split = *split,
      .reserved14 = Chars<5>(t.substr(13, 5)),
      .reserved34 = Chars<4>(t.substr(33, 4)),
  };
}

std::string IfReport::Encode() const {
  std::string t = "IF";
  t += WireFrequency(frequencyHz);
  t.append(reserved14.begin(), reserved14.end());
  t += OffsetText(offsetHz);
  t += SwitchDigit(rit);
  t += SwitchDigit(xit);
  t += FixedDigits(memoryBank, 1);
  t += FixedDigits(memoryChannel, 2);
  t += SwitchDigit(transmitting);
  t += ModeDigit(mode);
  t += FunctionDigit(function);
  t += SwitchDigit(scan);
  t += SwitchDigit(split);
  t.append(reserved34.begin(), reserved34.end());
  t += ';';
  return t;
}

std::optional<IfReport> IfReport::ReadTs940(std::string_view t) {
  if (t.size() < kTs940ReadLength) return std::nullopt;
  // Positions below are 0-based: field p of the layout is t[p - 1].
  auto frequency = ParseFrequencyField(t.substr(5, 7));
  auto offset = DigitsValue(t.substr(19, 4));
  auto rit = Digit(t[23]), xit = Digit(t[24]), bank = Digit(t[25]), channel = Digit(t[27]);
  auto transmitting = Digit(t[28]), mode = Digit(t[29]), scan = Digit(t[31]), split = Digit(t[32]);
  auto function = FunctionFromDigit(t[30]);
  if (!frequency || !offset || !rit || !xit || !bank || !channel || !transmitting || !mode || !function ||
      !scan || !split) {
    return std::nullopt;
  }
  return IfReport{
      .frequencyHz = *frequency,
      .offsetHz = static_cast<int>(t[18] == '-' ? -*offset : *offset),
      .rit = *rit != 0,
      .xit = *xit != 0,
      .memoryBank = *bank,
      .memoryChannel = *channel,
      .transmitting = *transmitting != 0,
      .mode = ModeFromDigit(t[29]).value_or(Mode::kNone),
      .function = *function,
      .scan = *scan != 0,
      .split = *split != 0,
      .reserved34 = kTs940Reserved34,
  };
}

bool IfReport::IsFramed(std::string_view t) {
  return t.size() == kLength && t.substr(0, 2) == "IF" && t.back() == ';';
}

std::size_t NoiseBeforeIfReport(std::string_view input) {
  for (std::size_t at = input.find('I'); at != std::string_view::npos; at = input.find('I', at + 1)) {
    if (at + 1 == input.size()) return at;
    if (input[at + 1] != 'F') continue;
    const std::size_t end = input.find(';', at);
    const bool fits = end == std::string_view::npos ? input.size() - at < IfReport::kLength
                                                    : end - at == IfReport::kLength - 1;
    if (fits) return at;
  }
  return input.size();
}

std::optional<Ts940PollReply> Ts940PollReply::Parse(std::string_view t) {
  if (t.size() != kLength) return std::nullopt;
  auto lock = FlagAnswer(t.substr(0, 4), "LK");
  auto hold = FlagAnswer(t.substr(4, 4), "HD");
  auto memoryScan = FlagAnswer(t.substr(8, 4), "MS");
  auto status = IfReport::Parse(t.substr(12));
  if (!lock || !hold || !memoryScan || !status) return std::nullopt;
  return Ts940PollReply{.lock = *lock, .hold = *hold, .memoryScan = *memoryScan, .status = *status};
}

std::optional<Ts940PollReply> Ts940PollReply::ParseMeaningful(std::string_view t) {
  if (t.size() < kMeaningfulLength) return std::nullopt;
  std::string whole(t.substr(0, kMeaningfulLength));
  whole.append(kTs940Reserved34.begin(), kTs940Reserved34.end());
  whole += ';';
  return Parse(whole);
}

std::optional<Ts940PollReply> Ts940PollReply::Read(std::string_view t) {
  if (t.size() < kMeaningfulLength) return std::nullopt;
  auto lock = Digit(t[2]);
  auto hold = Digit(t[6]);
  auto memoryScan = Digit(t[10]);
  auto status = IfReport::ReadTs940(t.substr(12));
  if (!lock || !hold || !memoryScan || !status) return std::nullopt;
  return Ts940PollReply{.lock = *lock != 0, .hold = *hold != 0, .memoryScan = *memoryScan != 0, .status = *status};
}

bool Ts940PollReply::Framed(std::string_view t) {
  return t.size() == kLength && t.substr(0, 2) == "LK" && t.substr(12, 2) == "IF" && t.back() == ';';
}

std::string Ts940PollReply::Encode() const {
  std::string t = "LK";
  t += SwitchDigit(lock);
  t += ";HD";
  t += SwitchDigit(hold);
  t += ";MS";
  t += SwitchDigit(memoryScan);
  t += ';';
  return t + status.Encode();
}

}  // namespace kenwood
