#include "hamlib_net/radio_snapshot.h"

#include <array>
#include <utility>

namespace hamlib_net {

namespace {

constexpr std::array<std::pair<Mode, std::string_view>, 6> kModeNames{{
    {Mode::kLsb, "LSB"},
    {Mode::kUsb, "USB"},
    {Mode::kCw, "CW"},
    {Mode::kFm, "FM"},
    {Mode::kAm, "AM"},
    {Mode::kRtty, "RTTY"},
}};

constexpr std::array<std::pair<Vfo, std::string_view>, 3> kVfoNames{{
    {Vfo::kA, "VFOA"},
    {Vfo::kB, "VFOB"},
    {Vfo::kMemory, "MEM"},
}};

}  // namespace

std::string_view ModeName(Mode mode) {
  for (const auto& [m, name] : kModeNames) {
    if (m == mode) return name;
  }
  return "";
}

std::optional<Mode> ParseModeName(std::string_view name) {
  for (const auto& [m, n] : kModeNames) {
    if (n == name) return m;
  }
  return std::nullopt;
}

std::string_view VfoName(Vfo vfo) {
  for (const auto& [v, name] : kVfoNames) {
    if (v == vfo) return name;
  }
  return "";
}

std::optional<Vfo> ParseVfoName(std::string_view name) {
  for (const auto& [v, n] : kVfoNames) {
    if (n == name) return v;
  }
  return std::nullopt;
}

}  // namespace hamlib_net
