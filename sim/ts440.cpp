#include "sim/ts440.h"

#include <algorithm>

#include "sim/cat_text.h"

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
  std::string r = "IF";
  r += Digits(CurrentFrequency(), 11);          // 3-13
  r += "     ";                                 // 14-18
  r += OffsetText(state_.offset);               // 19-23
  r += state_.rit ? '1' : '0';                  // 24
  r += state_.xit ? '1' : '0';                  // 25
  r += '0';                                     // 26
  r += Digits(state_.memoryChannel, 2);         // 27-28
  r += '0';                                     // 29 receive
  r += static_cast<char>('0' + CurrentMode());  // 30
  r += static_cast<char>('0' + state_.function);  // 31
  r += '0';                                     // 32 scan
  r += state_.split ? '1' : '0';                // 33
  r += "    ;";                                 // 34-38
  return r;
}

std::string Ts440::Feed(std::string_view bytes) {
  std::string out;
  std::string command;
  for (char c : bytes) {
    if (!splitter_.Add(c, command)) continue;
    Ts440State before = state_;
    Execute(command, out);
    if (state_.autoInfo && Upper(command) == "AI1") {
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
  const std::string c = Upper(raw);
  if (c.size() < 2) return;
  const std::string name = c.substr(0, 2);
  const std::string arg = c.substr(2);
  auto flag = [&](bool& target) {
    if (arg == "0" || arg == "1") target = arg == "1";
  };

  if (name == "AI") {
    flag(state_.autoInfo);
  } else if (name == "IF") {
    if (arg.empty()) out += IfRecord();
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
      default: state_.channels[state_.memoryChannel].rxMode = mode; break;
    }
  } else if (name == "MC") {
    // "MC" + two digits, or with a leading "0" or blank before them.
    std::string nn = arg;
    if (nn.size() == 3 && (nn[0] == '0' || nn[0] == ' ')) nn = nn.substr(1);
    if (nn.size() == 2 && AllDigits(nn)) state_.memoryChannel = static_cast<int>(DigitValue(nn));
  } else if (name == "MR") {
    // half, "0", channel
    if (arg.size() != 4 || !AllDigits(arg) || arg[0] > '1' || arg[1] != '0') return;
    bool tx = arg[0] == '1';
    int n = static_cast<int>(DigitValue(arg.substr(2)));
    const Ts440Channel& ch = state_.channels[n];
    std::int64_t freq = tx ? ch.txFreq : ch.rxFreq;
    int mode = tx ? ch.txMode : ch.rxMode;
    out += "MR" + arg + Digits(freq, 11) + static_cast<char>('0' + mode) + "00000;";
  } else if (name == "MW") {
    // half, "0", channel, 11 frequency digits, mode, 5 digits
    if (arg.size() != 21 || !AllDigits(arg) || arg[0] > '1' || arg[1] != '0') return;
    bool tx = arg[0] == '1';
    int n = static_cast<int>(DigitValue(arg.substr(2, 2)));
    std::int64_t freq = DigitValue(arg.substr(4, 11));
    int mode = arg[15] - '0';
    if (freq != 0 && !ValidFreq(freq)) return;
    if (mode > 6) return;
    if (tx && n < 90) return;  // channels 00-89 have no transmit half
    Ts440Channel& ch = state_.channels[n];
    (tx ? ch.txFreq : ch.rxFreq) = freq;
    (tx ? ch.txMode : ch.rxMode) = mode;
  } else if (name == "SP") {
    flag(state_.split);
  } else if (name == "RT") {
    flag(state_.rit);
  } else if (name == "XT") {
    flag(state_.xit);
  } else if (name == "RC") {
    if (arg.empty()) state_.offset = 0;
  } else if (name == "RU" || name == "RD") {
    if (!arg.empty()) return;
    state_.offset = std::clamp(state_.offset + (name == "RU" ? 10 : -10), -kMaxOffset, kMaxOffset);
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
