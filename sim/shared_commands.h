// The commands both simulated transceivers take alike, on the state fields
// both have: the VFO frequencies ("FA", "FB"), the function ("FN"), the mode
// of what is in use ("MD"), the offset ("RU", "RD", "RC"), the RIT, XIT and
// split switches ("RT", "XT", "SP") and transmit ("TX", "RX").
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "kenwood/messages.h"
#include "kenwood/status_report.h"

namespace sim {

// What a set takes: frequencies from minHz to maxHz, offsets up to
// +-maxOffsetHz.
struct SetLimits {
  std::int64_t minHz;
  std::int64_t maxHz;
  int maxOffsetHz;
};

// command: in upper case, without its ";". memoryMode: the mode of the
// memory channel in use, which "MD" sets in memory mode. False when the
// command is none of these; a malformed one of these is taken and ignored.
template <class State>
bool ExecuteSharedCommand(State& s, const std::string& command, const SetLimits& limits, int& memoryMode,
                          std::string& out) {
  if (command.size() < 2) return false;
  const std::string_view name = std::string_view(command).substr(0, 2);
  const std::string_view arg = std::string_view(command).substr(2);
  auto takeSwitch = [&](bool& target) {
    if (auto on = kenwood::ParseSwitchArgument(arg)) target = *on;
  };

  if (name == "FA" || name == "FB") {
    const kenwood::Vfo vfo = name == "FA" ? kenwood::Vfo::kA : kenwood::Vfo::kB;
    std::int64_t& freq = vfo == kenwood::Vfo::kA ? s.vfoAFreq : s.vfoBFreq;
    if (arg.empty()) {
      out += kenwood::VfoFrequency{vfo, freq}.Encode();
    } else if (auto set = kenwood::VfoFrequency::Parse(command + ";");
               set && set->hz >= limits.minHz && set->hz <= limits.maxHz) {
      freq = set->hz;
    }
  } else if (name == "FN") {
    if (arg.size() != 1) return true;
    if (auto function = kenwood::FunctionFromDigit(arg[0])) s.function = static_cast<int>(*function);
  } else if (name == "MD") {
    if (arg.size() != 1) return true;
    auto mode = kenwood::ModeFromDigit(arg[0]);
    if (!mode || *mode == kenwood::Mode::kNone) return true;
    const int digit = static_cast<int>(*mode);
    switch (s.function) {
      case 0: s.vfoAMode = digit; break;
      case 1: s.vfoBMode = digit; break;
      default: memoryMode = digit; break;
    }
  } else if (name == "RU" || name == "RD") {
    if (!arg.empty()) return true;
    s.offset = std::clamp(s.offset + (name == "RU" ? 10 : -10), -limits.maxOffsetHz, limits.maxOffsetHz);
  } else if (name == "RC") {
    if (arg.empty()) s.offset = 0;
  } else if (name == "RT") {
    takeSwitch(s.rit);
  } else if (name == "XT") {
    takeSwitch(s.xit);
  } else if (name == "SP") {
    takeSwitch(s.split);
  } else if (name == "TX" || name == "RX") {
    if (arg.empty()) s.transmitting = name == "TX";
  } else {
    return false;
  }
  return true;
}

}  // namespace sim
