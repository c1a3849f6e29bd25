#include "sim/ts440.h"

#include <algorithm>

#include "kenwood/messages.h"
#include "kenwood/status_report.h"
#include "sim/shared_commands.h"

namespace sim {
namespace {

bool ValidFreq(std::int64_t hz) { return hz >= Ts440::kMinFreq && hz <= Ts440::kMaxFreq; }
bool ValidMode(int mode) { return mode >= 1 && mode <= 6; }

}  // namespace

Ts440::Ts440() {
  // A few channels hold something, as on a transceiver in use; the rest are
  // empty. Channel 90 is a split pair.
  const std::int64_t freqs[10] = {1830000,  3700000,  7050000,  10120000, 14200000,
                                  18100000, 21200000, 24930000, 28500000, 29600000};
  const int modes[10] = {3, 1, 3, 3, 2, 2, 2, 2, 2, 4};
  for (int i = 0; i < 10; ++i) state_.channels[i] = {freqs[i], modes[i], 0, 0};
  state_.channels[90] = {14195000, 2, 14225000, 2};
}

std::int64_t Ts440::CurrentFrequency() const {
  switch (state_.function) {
    case 0: return state_.vfoAFreq;
    case 1: return state_.vfoBFreq;
    default: return state_.channels[state_.memoryChannel].rxFreq;
  }
}

int Ts440::CurrentMode() const {
  switch (state_.function) {
    case 0: return state_.vfoAMode;
    case 1: return state_.vfoBMode;
    default: return state_.channels[state_.memoryChannel].rxMode;
  }
}

std::string Ts440::IfRecord() const {
  return kenwood::IfReport{.frequencyHz = CurrentFrequency(),
                           .offsetHz = state_.offset,
                           .rit = state_.rit,
                           .xit = state_.xit,
                           .memoryChannel = state_.memoryChannel,
                           .transmitting = state_.transmitting,
                           .mode = static_cast<kenwood::Mode>(CurrentMode()),
                           .function = static_cast<kenwood::Function>(state_.function),
                           .split = state_.split,
                           .reserved34 = kenwood::kTs440Reserved34}
      .Encode();
}

std::string Ts440::Feed(std::string_view bytes) {
  std::string out;
  std::string command;
  for (char c : bytes) {
    if (!splitter_.Add(c, command)) continue;
    Ts440State before = state_;
    Execute(command, out);
    if (state_.autoInfo && kenwood::UpperCase(command) == "AI1") {
      out += IfRecord();  // "ai1;" always reports once
    } else {
      out += ReportIfChanged(before);
    }
  }
  return out;
}

std::string Ts440::ReportIfChanged(const Ts440State& before) {
  if (!state_.autoInfo || state_ == before) return "";
  return IfRecord();
}

void Ts440::StepVfo(int steps) {
  if (state_.function == 2) return;
  int mode = state_.function == 0 ? state_.vfoAMode : state_.vfoBMode;
  std::int64_t step = (mode == 4 || mode == 5) ? 100 : 10;
  std::int64_t& freq = state_.function == 0 ? state_.vfoAFreq : state_.vfoBFreq;
  freq = std::clamp<std::int64_t>(freq + steps * step, kMinFreq, kMaxFreq);
}

void Ts440::Execute(const std::string& raw, std::string& out) {
  const std::string c = kenwood::UpperCase(raw);
  const SetLimits limits{kMinFreq, kMaxFreq, kMaxOffset};
  if (ExecuteSharedCommand(state_, c, limits, state_.channels[state_.memoryChannel].rxMode, out)) return;
  if (c.size() < 2) return;
  const std::string name = c.substr(0, 2);
  const std::string arg = c.substr(2);

  if (name == "AI") {
    if (auto on = kenwood::ParseSwitchArgument(arg)) state_.autoInfo = *on;
  } else if (name == "IF") {
    if (arg.empty()) out += IfRecord();
  } else if (name == "MC") {
    // "MC" + bank digit 0 + channel; the bank digit may also be a blank or
    // left out.
    std::string digits = arg.size() == 2 ? "0" + arg : arg;
    if (digits.size() == 3 && digits[0] == ' ') digits[0] = '0';
    auto select = kenwood::MemorySelect::Parse("MC" + digits + ";");
    if (select && select->channel.bank == 0) state_.memoryChannel = select->channel.number;
  } else if (name == "MR") {
    auto read = kenwood::MemoryRead::Parse(c + ";");
    if (!read || read->channel.bank != 0) return;
    const bool tx = read->half == kenwood::MemoryHalf::kTransmit;
    const Ts440Channel& ch = state_.channels[read->channel.number];
    out += kenwood::MemoryRecord{.half = read->half,
                                 .channel = read->channel,
                                 .hz = tx ? ch.txFreq : ch.rxFreq,
                                 .mode = static_cast<kenwood::Mode>(tx ? ch.txMode : ch.rxMode)}
               .Encode();
  } else if (name == "MW") {
    auto write = kenwood::MemoryRecord::Parse(c + ";", "MW");
    if (!write || write->channel.bank != 0) return;
    if (write->hz != 0 && !ValidFreq(write->hz)) return;
    const bool tx = write->half == kenwood::MemoryHalf::kTransmit;
    const int n = write->channel.number;
    if (tx && n < 90) return;  // channels 00-89 have no transmit half
    Ts440Channel& ch = state_.channels[n];
    (tx ? ch.txFreq : ch.rxFreq) = write->hz;
    (tx ? ch.txMode : ch.rxMode) = static_cast<int>(write->mode);
  } else if (name == "UP" || name == "DN") {
    if (!arg.empty()) return;
    int dir = name == "UP" ? 1 : -1;
    if (state_.function == 2) {
      // In memory mode the up/down keys step the memory channel.
      state_.memoryChannel = (state_.memoryChannel + dir + 100) % 100;
    } else {
      StepVfo(dir);
    }
  }
}

std::string Ts440::SetVfoFrequency(int vfo, std::int64_t hz) {
  Ts440State before = state_;
  if (ValidFreq(hz)) (vfo == 0 ? state_.vfoAFreq : state_.vfoBFreq) = hz;
  return ReportIfChanged(before);
}

std::string Ts440::SetVfoMode(int vfo, int mode) {
  Ts440State before = state_;
  if (ValidMode(mode)) (vfo == 0 ? state_.vfoAMode : state_.vfoBMode) = mode;
  return ReportIfChanged(before);
}

std::string Ts440::SelectFunction(int function) {
  Ts440State before = state_;
  if (function >= 0 && function <= 2) state_.function = function;
  return ReportIfChanged(before);
}

std::string Ts440::SelectMemoryChannel(int channel) {
  Ts440State before = state_;
  if (channel >= 0 && channel <= 99) state_.memoryChannel = channel;
  return ReportIfChanged(before);
}

std::string Ts440::Knob(int steps) {
  Ts440State before = state_;
  StepVfo(steps);
  return ReportIfChanged(before);
}

void Ts440::SetChannel(int channel, const Ts440Channel& contents) {
  if (channel >= 0 && channel <= 99) state_.channels[channel] = contents;
}

}  // namespace sim
