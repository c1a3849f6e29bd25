#include "kenwood/messages.h"

#include <algorithm>

#include "kenwood/digits.h"
#include "kenwood/frequency_text.h"

namespace kenwood {

namespace {

std::optional<MemoryHalf> HalfFromDigit(char c) {
  const auto transmit = SwitchFromDigit(c);
  if (!transmit) return std::nullopt;
  return *transmit ? MemoryHalf::kTransmit : MemoryHalf::kReceive;
}

char HalfDigit(MemoryHalf half) { return half == MemoryHalf::kTransmit ? '1' : '0'; }

bool Framed(std::string_view text, std::size_t length, std::string_view letters) {
  return text.size() == length && text.substr(0, 2) == letters && text.back() == ';';
}

}  // namespace

std::string UpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string LowerCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string SwitchText(std::string_view letters, bool on) {
  return std::string(letters) + (on ? "1;" : "0;");
}

std::optional<bool> ParseSwitchArgument(std::string_view argument) {
  if (argument.size() != 1) return std::nullopt;
  return SwitchFromDigit(argument[0]);
}

std::string ModeCommand(Mode mode) { return std::string("MD") + ModeDigit(mode) + ";"; }

std::string FunctionCommand(Function function) { return std::string("FN") + FunctionDigit(function) + ";"; }

std::optional<Vfo> VfoOf(Function function) {
  switch (function) {
    case Function::kVfoA: return Vfo::kA;
    case Function::kVfoB: return Vfo::kB;
    case Function::kMemory: break;
  }
  return std::nullopt;
}

Function FunctionOf(Vfo vfo) { return vfo == Vfo::kB ? Function::kVfoB : Function::kVfoA; }

std::optional<VfoFrequency> VfoFrequency::Parse(std::string_view text) {
  if (text.size() != kLength || text[0] != 'F' || (text[1] != 'A' && text[1] != 'B') ||
      text.back() != ';') {
    return std::nullopt;
  }
  auto hz = ParseWireFrequency(text.substr(2, 11));
  if (!hz) return std::nullopt;
  return VfoFrequency{.vfo = text[1] == 'A' ? Vfo::kA : Vfo::kB, .hz = *hz};
}

std::string VfoFrequency::Encode(char first) const {
  return std::string{first, vfo == Vfo::kB ? 'B' : 'A'} + WireFrequency(hz) + ";";
}

std::optional<MemoryChannel> MemoryChannel::Parse(std::string_view digits) {
  if (digits.size() != 3 || !AllDigits(digits)) return std::nullopt;
  return MemoryChannel{.bank = digits[0] - '0', .number = static_cast<int>(*DigitsValue(digits.substr(1)))};
}

std::string MemoryChannel::Encode() const { return FixedDigits(bank, 1) + FixedDigits(number, 2); }

std::optional<MemoryRead> MemoryRead::Parse(std::string_view text) {
  if (!Framed(text, kLength, "MR")) return std::nullopt;
  auto half = HalfFromDigit(text[2]);
  auto channel = MemoryChannel::Parse(text.substr(3, 3));
  if (!half || !channel) return std::nullopt;
  return MemoryRead{.half = *half, .channel = *channel};
}

std::string MemoryRead::Encode() const { return "MR" + std::string(1, HalfDigit(half)) + channel.Encode() + ";"; }

std::optional<MemorySelect> MemorySelect::Parse(std::string_view text) {
  if (!Framed(text, kLength, "MC")) return std::nullopt;
  auto channel = MemoryChannel::Parse(text.substr(2, 3));
  if (!channel) return std::nullopt;
  return MemorySelect{.channel = *channel};
}

std::string MemorySelect::Encode() const { return "MC" + channel.Encode() + ";"; }

std::optional<MemoryRecord> MemoryRecord::Parse(std::string_view text, std::string_view letters) {
  if (letters.size() != 2 || !Framed(text, kLength, letters)) return std::nullopt;
  auto half = HalfFromDigit(text[2]);
  auto channel = MemoryChannel::Parse(text.substr(3, 3));
  auto hz = ParseWireFrequency(text.substr(6, 11));
  auto mode = ModeFromDigit(text[17]);
  if (!half || !channel || !hz || !mode) return std::nullopt;
  MemoryRecord record{.half = *half, .channel = *channel, .hz = *hz, .mode = *mode};
  std::copy_n(text.begin() + 18, record.reserved.size(), record.reserved.begin());
  return record;
}

std::optional<MemoryRecord> MemoryRecord::ReadTs940(std::string_view text) {
  if (text.size() != kLength || text.substr(0, 2) != "MR") return std::nullopt;
  auto hz = ParseFrequencyField(text.substr(9, 7));
  if (!hz) return std::nullopt;
  return MemoryRecord{.channel = {}, .hz = *hz, .mode = ModeFromDigit(text[17]).value_or(Mode::kNone)};
}

std::string MemoryRecord::Encode(std::string_view letters) const {
  std::string t(letters);
  t += HalfDigit(half);
  t += channel.Encode();
  t += WireFrequency(hz);
  t += ModeDigit(mode);
  t.append(reserved.begin(), reserved.end());
  t += ';';
  return t;
}

}  // namespace kenwood
