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

template <typename Value, std::size_t N>
std::string_view NameIn(const std::array<std::pair<Value, std::string_view>, N>& table, Value value) {
  for (const auto& [v, name] : table) {
    if (v == value) return name;
  }
  return "";
}

template <typename Value, std::size_t N>
std::optional<Value> ValueIn(const std::array<std::pair<Value, std::string_view>, N>& table,
                             std::string_view name) {
  for (const auto& [v, n] : table) {
    if (n == name) return v;
  }
  return std::nullopt;
}

}  // namespace

std::string_view ModeName(Mode mode) { return NameIn(kModeNames, mode); }
std::optional<Mode> ParseModeName(std::string_view name) { return ValueIn(kModeNames, name); }
std::string_view VfoName(Vfo vfo) { return NameIn(kVfoNames, vfo); }
std::optional<Vfo> ParseVfoName(std::string_view name) { return ValueIn(kVfoNames, name); }

}  // namespace hamlib_net
