#include "sim/ts940.h"

#include <algorithm>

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
  std::string r = "IF";
  r += Digits(CurrentFrequency(), 11);              // 3-13
  r += "     ";                                     // 14-18
  r += OffsetText(state_.offset);                   // 19-23
  r += state_.rit ? '1' : '0';                      // 24
  r += state_.xit ? '1' : '0';                      // 25
  r += static_cast<char>('0' + state_.bank);        // 26
  r += '0';                                         // 27
  r += static_cast<char>('0' + state_.channel);     // 28
  r += state_.transmitting ? '1' : '0';             // 29
  r += static_cast<char>('0' + CurrentMode());      // 30
  r += static_cast<char>('0' + state_.function);    // 31
  r += state_.programScan ? '1' : '0';              // 32
  r += state_.split ? '1' : '0';                    // 33
  r += "0000;";                                     // 34-38
  return r;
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
  const std::string c = Upper(raw);
  if (c.size() < 2) return;
  const std::string name = c.substr(0, 2);
  const std::string arg = c.substr(2);
  auto flag = [&](bool& target) {
    if (arg == "0" || arg == "1") target = arg == "1";
  };
  auto answerFlag = [&](bool value) { out += name + (value ? "1;" : "0;"); };

  if (name == "IF") {
    if (arg.empty()) out += IfRecord();
  } else if (name == "LK") {
    if (arg.empty()) answerFlag(state_.lock);
    else flag(state_.lock);
  } else if (name == "HD") {
    if (arg.empty()) {
      answerFlag(state_.hold);
    } else {
      flag(state_.hold);
    }
  } else if (name == "MS") {
    if (arg.empty()) {
      answerFlag(state_.memoryScan);
    } else if (arg == "1" || arg == "0") {
      bool on = arg == "1";
      if (on && !state_.memoryScan) {
        state_.function = 2;  // the scan runs through the memories
        memoryScanMs_ = 0;
      }
      state_.memoryScan = on;
      StopScansIfIdle();
    }
  } else if (name == "SC") {
    if (arg == "1" || arg == "0") {
      bool on = arg == "1";
      if (on && !state_.programScan) programScanMs_ = 0;
      state_.programScan = on;
      StopScansIfIdle();
    }
  } else if (name == "LO") {
    if (arg.empty()) state_.passbandManual = false;
  } else if (name == "VB" || name == "SL" || name == "SH") {
    if (arg.size() != 2 || !AllDigits(arg) || DigitValue(arg) > 30) return;
    int v = static_cast<int>(DigitValue(arg));
    (name == "VB" ? state_.vbt : name == "SL" ? state_.lowSlope : state_.highSlope) = v;
    state_.passbandManual = true;
  } else if (name == "FA" || name == "FB") {
    std::int64_t& freq = name == "FA" ? state_.vfoAFreq : state_.vfoBFreq;
    if (arg.empty()) {
      out += name + Digits(freq, 11) + ";";
    } else if (arg.size() == 11 && AllDigits(arg) && ValidFreq(DigitValue(arg))) {
      freq = DigitValue(arg);
    }
  } else if (name == "FN") {
    if (arg.size() == 1 && arg[0] >= '0' && arg[0] <= '2') state_.function = arg[0] - '0';
  } else if (name == "MD") {
    if (arg.size() != 1 || !ValidMode(arg[0] - '0')) return;
    int mode = arg[0] - '0';
    switch (state_.function) {
      case 0: state_.vfoAMode = mode; break;
      case 1: state_.vfoBMode = mode; break;
      default: Current().mode = mode; break;
    }
  } else if (name == "RU" || name == "RD") {
    if (!arg.empty()) return;
    state_.offset = std::clamp(state_.offset + (name == "RU" ? 10 : -10), -kMaxOffset, kMaxOffset);
  } else if (name == "RC") {
    if (arg.empty()) state_.offset = 0;
  } else if (name == "RT") {
    flag(state_.rit);
  } else if (name == "XT") {
    flag(state_.xit);
  } else if (name == "SP") {
    flag(state_.split);
  } else if (name == "MC") {
    // bank, "0", channel
    if (arg.size() != 3 || !AllDigits(arg) || arg[0] < '1' || arg[0] > '4' || arg[1] != '0') return;
    state_.bank = arg[0] - '0';
    state_.channel = arg[2] - '0';
  } else if (name == "MR") {
    // "0", bank, two-digit channel
    if (arg.size() != 4 || !AllDigits(arg) || arg[0] != '0' || arg[1] < '1' || arg[1] > '4' ||
        arg[2] != '0')
      return;
    const Ts940Channel& ch = Channel(arg[1] - '0', arg[3] - '0');
    out += "MR" + arg + Digits(ch.freq, 11) + static_cast<char>('0' + ch.mode) + "00000;";
  } else if (name == "MW") {
    // "0", bank, "0", channel, 11 frequency digits, mode, 5 digits
    if (arg.size() != 21 || !AllDigits(arg) || arg[0] != '0' || arg[1] < '1' || arg[1] > '4' ||
        arg[2] != '0')
      return;
    std::int64_t freq = DigitValue(arg.substr(4, 11));
    int mode = arg[15] - '0';
    if ((freq != 0 && !ValidFreq(freq)) || mode > 6) return;
    state_.channels[arg[1] - '1'][arg[3] - '0'] = {freq, mode};
  } else if (name == "TX") {
    if (arg.empty()) state_.transmitting = true;
  } else if (name == "RX") {
    if (arg.empty()) state_.transmitting = false;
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
