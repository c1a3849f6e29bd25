#include "sim/ts940.h"

#include <algorithm>

#include "kenwood/digits.h"
#include "kenwood/messages.h"
#include "kenwood/status_report.h"
#include "sim/shared_commands.h"

namespace sim {
namespace {

bool ValidFreq(std::int64_t hz) { return hz >= Ts940::kMinFreq && hz <= Ts940::kMaxFreq; }
bool ValidMode(int mode) { return mode >= 1 && mode <= 6; }

}  // namespace

Ts940::Ts940() {
  // Bank 1 holds a programme-scan range (channel 9 lower edge, channel 0
  // upper edge) and a few stations; the other banks are empty.
  auto& b = state_.channels[0];
  b[0] = {14350000, 2};
  b[1] = {7050000, 3};
  b[2] = {3700000, 1};
  b[3] = {21200000, 2};
  b[9] = {14000000, 2};
}

Ts940Channel& Ts940::Current() { return state_.channels[state_.bank - 1][state_.channel]; }

std::int64_t Ts940::CurrentFrequency() const {
  switch (state_.function) {
    case 0: return state_.vfoAFreq;
    case 1: return state_.vfoBFreq;
    default: return Channel(state_.bank, state_.channel).freq;
  }
}

int Ts940::CurrentMode() const {
  switch (state_.function) {
    case 0: return state_.vfoAMode;
    case 1: return state_.vfoBMode;
    default: return Channel(state_.bank, state_.channel).mode;
  }
}

std::string Ts940::IfRecord() const {
  return kenwood::IfReport{.frequencyHz = CurrentFrequency(),
                           .offsetHz = state_.offset,
                           .rit = state_.rit,
                           .xit = state_.xit,
                           .memoryBank = state_.bank,
                           .memoryChannel = state_.channel,
                           .transmitting = state_.transmitting,
                           .mode = static_cast<kenwood::Mode>(CurrentMode()),
                           .function = static_cast<kenwood::Function>(state_.function),
                           .scan = state_.programScan,
                           .split = state_.split,
                           .reserved34 = kenwood::kTs940Reserved34}
      .Encode();
}

std::string Ts940::Feed(std::string_view bytes) {
  std::string out;
  std::string command;
  for (char c : bytes)
    if (splitter_.Add(c, command)) Execute(command, out);
  return out;
}

void Ts940::StopScansIfIdle() {
  if (!state_.programScan && !state_.memoryScan) state_.hold = false;
}

void Ts940::Execute(const std::string& raw, std::string& out) {
  const std::string c = kenwood::UpperCase(raw);
  const SetLimits limits{kMinFreq, kMaxFreq, kMaxOffset};
  if (ExecuteSharedCommand(state_, c, limits, Current().mode, out)) return;
  if (c.size() < 2) return;
  const std::string name = c.substr(0, 2);
  const std::string arg = c.substr(2);
  auto flag = [&](bool& target) {
    if (auto on = kenwood::ParseSwitchArgument(arg)) target = *on;
  };
  // A memory channel of this set: banks 1-4, channels 0-9.
  auto valid = [](const kenwood::MemoryChannel& ch) { return ch.bank >= 1 && ch.bank <= 4 && ch.number <= 9; };

  if (name == "IF") {
    if (arg.empty()) out += IfRecord();
  } else if (name == "LK") {
    if (arg.empty()) out += kenwood::SwitchText(name, state_.lock);
    else flag(state_.lock);
  } else if (name == "HD") {
    if (arg.empty()) out += kenwood::SwitchText(name, state_.hold);
    else flag(state_.hold);
  } else if (name == "MS") {
    if (arg.empty()) {
      out += kenwood::SwitchText(name, state_.memoryScan);
    } else if (auto on = kenwood::ParseSwitchArgument(arg)) {
      if (*on && !state_.memoryScan) {
        state_.function = 2;  // the scan runs through the memories
        memoryScanMs_ = 0;
      }
      state_.memoryScan = *on;
      StopScansIfIdle();
    }
  } else if (name == "SC") {
    if (auto on = kenwood::ParseSwitchArgument(arg)) {
      if (*on && !state_.programScan) programScanMs_ = 0;
      state_.programScan = *on;
      StopScansIfIdle();
    }
  } else if (name == "LO") {
    if (arg.empty()) state_.passbandManual = false;
  } else if (name == "VB" || name == "SL" || name == "SH") {
    auto value = arg.size() == 2 ? kenwood::DigitsValue(arg) : std::nullopt;
    if (!value || *value > 30) return;
    const int v = static_cast<int>(*value);
    (name == "VB" ? state_.vbt : name == "SL" ? state_.lowSlope : state_.highSlope) = v;
    state_.passbandManual = true;
  } else if (name == "MC") {
    auto select = kenwood::MemorySelect::Parse(c + ";");
    if (!select || !valid(select->channel)) return;
    state_.bank = select->channel.bank;
    state_.channel = select->channel.number;
  } else if (name == "MR") {
    auto read = kenwood::MemoryRead::Parse(c + ";");
    if (!read || read->half != kenwood::MemoryHalf::kReceive || !valid(read->channel)) return;
    const Ts940Channel& ch = Channel(read->channel.bank, read->channel.number);
    out += kenwood::MemoryRecord{.channel = read->channel, .hz = ch.freq, .mode = static_cast<kenwood::Mode>(ch.mode)}
               .Encode();
  } else if (name == "MW") {
    auto write = kenwood::MemoryRecord::Parse(c + ";", "MW");
    if (!write || write->half != kenwood::MemoryHalf::kReceive || !valid(write->channel)) return;
    if (write->hz != 0 && !ValidFreq(write->hz)) return;
    state_.channels[write->channel.bank - 1][write->channel.number] = {write->hz, static_cast<int>(write->mode)};
  } else if (name == "AT") {
    if (arg == "1") state_.tunerStarted = true;
  }
}

void Ts940::ProgramScanStep() {
  if (state_.function == 2) return;
  std::int64_t& freq = state_.function == 0 ? state_.vfoAFreq : state_.vfoBFreq;
  std::int64_t lower = Channel(state_.bank, 9).freq;
  std::int64_t upper = Channel(state_.bank, 0).freq;
  if (lower <= 0 || upper <= 0 || lower >= upper) {
    lower = kMinFreq;
    upper = kMaxFreq;
  }
  freq += kProgramScanStepHz;
  if (freq > upper || freq < lower) freq = lower;
}

void Ts940::MemoryScanStep() {
  for (int i = 1; i <= 10; ++i) {
    int next = (state_.channel + i) % 10;
    if (Channel(state_.bank, next).freq != 0) {
      state_.channel = next;
      return;
    }
  }
}

void Ts940::Tick(std::int64_t ms) {
  if (ms <= 0) return;
  bool running = !state_.hold;
  if (state_.programScan && running) {
    programScanMs_ += ms;
    while (programScanMs_ >= kProgramScanStepMs) {
      programScanMs_ -= kProgramScanStepMs;
      ProgramScanStep();
    }
  }
  if (state_.memoryScan && running) {
    memoryScanMs_ += ms;
    while (memoryScanMs_ >= kMemoryScanStepMs) {
      memoryScanMs_ -= kMemoryScanStepMs;
      MemoryScanStep();
    }
  }
}

void Ts940::SetVfoFrequency(int vfo, std::int64_t hz) {
  if (ValidFreq(hz)) (vfo == 0 ? state_.vfoAFreq : state_.vfoBFreq) = hz;
}

void Ts940::SetVfoMode(int vfo, int mode) {
  if (ValidMode(mode)) (vfo == 0 ? state_.vfoAMode : state_.vfoBMode) = mode;
}

void Ts940::SelectFunction(int function) {
  if (function >= 0 && function <= 2) state_.function = function;
}

void Ts940::SelectMemory(int bank, int channel) {
  if (bank < 1 || bank > 4 || channel < 0 || channel > 9) return;
  state_.bank = bank;
  state_.channel = channel;
}

void Ts940::Knob(int steps) {
  if (state_.function == 2 || state_.lock) return;
  std::int64_t& freq = state_.function == 0 ? state_.vfoAFreq : state_.vfoBFreq;
  freq = std::clamp<std::int64_t>(freq + steps * 10, kMinFreq, kMaxFreq);
}

void Ts940::SetChannel(int bank, int channel, const Ts940Channel& contents) {
  if (bank < 1 || bank > 4 || channel < 0 || channel > 9) return;
  state_.channels[bank - 1][channel] = contents;
}

}  // namespace sim
