// The Kenwood sets' modes and VFOs as the server names them: the server's
// Mode follows the transceivers' mode digits one to one (Kenwood's FSK is
// Hamlib's RTTY).
#pragma once

#include "hamlib_net/radio_snapshot.h"
#include "kenwood/messages.h"
#include "kenwood/mode.h"

namespace hamlib_net {

static_assert(static_cast<int>(Mode::kNone) == static_cast<int>(kenwood::Mode::kNone) &&
              static_cast<int>(Mode::kLsb) == static_cast<int>(kenwood::Mode::kLsb) &&
              static_cast<int>(Mode::kUsb) == static_cast<int>(kenwood::Mode::kUsb) &&
              static_cast<int>(Mode::kCw) == static_cast<int>(kenwood::Mode::kCw) &&
              static_cast<int>(Mode::kFm) == static_cast<int>(kenwood::Mode::kFm) &&
              static_cast<int>(Mode::kAm) == static_cast<int>(kenwood::Mode::kAm) &&
              static_cast<int>(Mode::kRtty) == static_cast<int>(kenwood::Mode::kFsk));

inline constexpr Mode ToHamlib(kenwood::Mode mode) { return static_cast<Mode>(mode); }
inline constexpr kenwood::Mode ToKenwood(Mode mode) { return static_cast<kenwood::Mode>(mode); }
inline constexpr Vfo ToHamlib(kenwood::Vfo vfo) { return vfo == kenwood::Vfo::kB ? Vfo::kB : Vfo::kA; }
// The memory is no VFO: it is taken as VFO A.
inline constexpr kenwood::Vfo ToKenwood(Vfo vfo) { return vfo == Vfo::kB ? kenwood::Vfo::kB : kenwood::Vfo::kA; }

}  // namespace hamlib_net
