// What each transceiver can do, as a Hamlib client learns it from
// "\dump_state": frequency ranges, modes, normal passbands, offsets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "hamlib_net/radio_snapshot.h"

namespace hamlib_net {

struct FrequencyRange {
  std::int64_t lowHz;
  std::int64_t highHz;
  std::vector<Mode> modes;
  int lowPowerMw = -1;  // transmit ranges only; -1 for receive ranges
  int highPowerMw = -1;
};

// A receive filter: the passband the transceiver uses for these modes.
struct Filter {
  std::vector<Mode> modes;
  int hz;
};

struct RigCaps {
  int hamlibModel;  // Hamlib's number for the transceiver (2002 TS-440S, 2011 TS-940S)
  std::string_view manufacturer;
  std::string_view model;
  std::vector<FrequencyRange> receive;
  std::vector<FrequencyRange> transmit;
  std::vector<Mode> modes;
  int tuningStepHz;
  std::vector<Filter> filters;  // the first filter naming a mode is its normal passband
  int maxOffsetHz;              // RIT and XIT share one offset of at most this size
};

const RigCaps& Ts440sCaps();
const RigCaps& Ts940sCaps();

bool HasMode(const RigCaps& caps, Mode mode);
// The passband the transceiver uses for `mode` (0 for kNone).
int NormalPassband(const RigCaps& caps, Mode mode);
// Whether the receiver covers `hz`.
bool CanTune(const RigCaps& caps, std::int64_t hz);

struct DumpStateOptions {
  int timeoutMs;           // how long a set command may take; clients wait that much more
  std::string serverName;  // e.g. "vantrel 1.0.0"
};

// The answer to "\dump_state" in the form Hamlib 4.5's NET rigctl client
// reads when it opens (protocol version 1: the fixed part, then
// "setting=value" lines up to "done").
std::string DumpState(const RigCaps& caps, const DumpStateOptions& options);

}  // namespace hamlib_net
